#include "Photometry/PlanSymbolGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Kandelor::Archicad {
namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Tol = 1e-12;

void ExpectPoint(const Point2D& p, double x, double y, const std::string& what) {
    EXPECT_NEAR(p.x, x, Tol) << what;
    EXPECT_NEAR(p.y, y, Tol) << what;
}

TEST(PlanSymbolGeometry, ArcPointCountsFollow48SegmentsPerTurn) {
    struct Case {
        double sweep;
        size_t points;
    } cases[] = {{0.0, 2}, {7.5, 2}, {7.6, 3}, {180.0, 25}, {360.0, 49}, {-90.0, 13}, {720.0, 97}};
    for (const Case& c : cases)
        EXPECT_EQ(ArcPoints(1.0, 0.0, c.sweep, 0.0, 0.0).size(), c.points) << "sweep " << c.sweep;

    const auto zero = ArcPoints(1.0, 0.0, 0.0, 0.0, 0.0);
    ExpectPoint(zero[0], 1.0, 0.0, "zero sweep start");
    ExpectPoint(zero[1], 1.0, 0.0, "zero sweep end");
    const auto half = ArcPoints(1.0, 0.0, 180.0, 0.0, 0.0);
    ExpectPoint(half.front(), 1.0, 0.0, "half start");
    ExpectPoint(half[12], 0.0, 1.0, "half middle");
    ExpectPoint(half.back(), -1.0, 0.0, "half end");
    const auto clockwise = ArcPoints(2.0, 90.0, -90.0, 1.0, 1.0);
    ExpectPoint(clockwise.front(), 1.0, 3.0, "clockwise start");
    ExpectPoint(clockwise.back(), 3.0, 1.0, "clockwise end");
}

TEST(PlanSymbolGeometry, ArcOfAbsurdSweepStaysBounded) {
    EXPECT_LE(ArcPoints(1.0, 0.0, 1e300, 0.0, 0.0).size(), 48001u);
    EXPECT_EQ(ArcPoints(1.0, 0.0, std::nan(""), 0.0, 0.0).size(), 2u);
}

TEST(PlanSymbolGeometry, CircleIs48PointsCounterclockwise) {
    const auto points = CirclePolygonPoints(2.0, 1.0, -1.0);
    ASSERT_EQ(points.size(), 48u);
    ExpectPoint(points[0], 3.0, -1.0, "first");
    ExpectPoint(points[12], 1.0, 1.0, "quarter");
    ExpectPoint(points[1], 1.0 + 2.0 * std::cos(7.5 * Pi / 180), -1.0 + 2.0 * std::sin(7.5 * Pi / 180), "second");
}

TEST(PlanSymbolGeometry, ArcThroughChord) {
    const auto below = ArcThroughChord({0, 0}, {2, 0}, Pi);
    ASSERT_EQ(below.size(), 24u); // 23 points on the arc, then the end point
    ExpectPoint(below[11], 1.0, -1.0, "twelfth point");
    for (size_t i = 0; i + 1 < below.size(); ++i) {
        EXPECT_NEAR(std::hypot(below[i].x - 1.0, below[i].y), 1.0, Tol) << i;
        EXPECT_LT(below[i].y, 0.0) << i;
    }
    EXPECT_EQ(below.back().x, 2.0);
    EXPECT_EQ(below.back().y, 0.0);

    const auto above = ArcThroughChord({0, 0}, {2, 0}, -Pi);
    ExpectPoint(above[11], 1.0, 1.0, "clockwise twelfth point");

    struct Straight {
        Point2D start, end;
        double sweep;
    } straight[] = {{{0, 0}, {2, 0}, 1e-10}, {{1, 1}, {1, 1}, Pi}, {{0, 0}, {2, 0}, 0.0}};
    for (const Straight& s : straight) {
        const auto points = ArcThroughChord(s.start, s.end, s.sweep);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].x, s.end.x);
        EXPECT_EQ(points[0].y, s.end.y);
    }
    // A short sweep still bends in two pieces.
    EXPECT_EQ(ArcThroughChord({0, 0}, {1, 0}, 0.01).size(), 2u);
}

TEST(PlanSymbolGeometry, RegularPolygonAndRectangle) {
    EXPECT_TRUE(RegularPolygonPoints(0, 0).empty());
    const auto triangle = RegularPolygonPoints(3, 90.0);
    ASSERT_EQ(triangle.size(), 3u);
    ExpectPoint(triangle[0], 0.0, 1.0, "top");
    ExpectPoint(triangle[1], -std::sqrt(3.0) / 2, -0.5, "left");
    const auto rect = RectanglePoints(1.0, 0.35);
    ASSERT_EQ(rect.size(), 4u);
    ExpectPoint(rect[0], -1.0, -0.35, "0");
    ExpectPoint(rect[1], 1.0, -0.35, "1");
    ExpectPoint(rect[2], 1.0, 0.35, "2");
    ExpectPoint(rect[3], -1.0, 0.35, "3");
}

TEST(PlanSymbolGeometry, PrimitivePoints) {
    SymbolPrimitive arc{
        .kind = SymbolPrimitiveKind::Arc, .points = {{1, 1}}, .radius = 1, .startAngle = 0, .endAngle = 90};
    const auto points = SymbolPrimitivePoints(arc);
    ASSERT_EQ(points.size(), 13u);
    ExpectPoint(points.back(), 1.0, 2.0, "arc end");
    EXPECT_EQ(SymbolPrimitivePoints(MakeSymbolCircle(1, 0, 0)).size(), 48u);
    EXPECT_EQ(SymbolPrimitivePoints(MakeSymbolLine(0, 0, 1, 1)).size(), 2u);
    // A hand-made circle without its centre has no outline rather than reading past its points.
    EXPECT_TRUE(SymbolPrimitivePoints(SymbolPrimitive{.kind = SymbolPrimitiveKind::Circle, .radius = 1}).empty());
}

TEST(PlanSymbolGeometry, NormalizeSymbol) {
    std::vector<SymbolPrimitive> circle{MakeSymbolCircle(0.5, 3.0, 4.0)};
    ASSERT_TRUE(NormalizeSymbol(circle));
    ExpectPoint(circle[0].points[0], 0.0, 0.0, "circle centre");
    EXPECT_NEAR(circle[0].radius, 1.0, Tol);

    std::vector<SymbolPrimitive> line{MakeSymbolLine(0, 0, 4, 2)};
    ASSERT_TRUE(NormalizeSymbol(line));
    ExpectPoint(line[0].points[0], -1.0, -0.5, "line start");
    ExpectPoint(line[0].points[1], 1.0, 0.5, "line end");

    // An arc counts with its sampled points, not its whole circle; angles stay.
    std::vector<SymbolPrimitive> arc{
        SymbolPrimitive{
            .kind = SymbolPrimitiveKind::Arc, .points = {{0, 0}}, .radius = 2, .startAngle = 0, .endAngle = 180},
        MakeSymbolPolygon({{-2, 0}, {2, 0}}, true)};
    ASSERT_TRUE(NormalizeSymbol(arc));
    ExpectPoint(arc[0].points[0], 0.0, -0.5, "arc centre");
    EXPECT_NEAR(arc[0].radius, 1.0, Tol);
    EXPECT_EQ(arc[0].endAngle, 180.0);
    EXPECT_TRUE(arc[1].filled);

    std::vector<SymbolPrimitive> empty;
    EXPECT_FALSE(NormalizeSymbol(empty));
    std::vector<SymbolPrimitive> dot{MakeSymbolLine(5, 5, 5, 5)};
    EXPECT_FALSE(NormalizeSymbol(dot));
    ExpectPoint(dot[0].points[0], 5.0, 5.0, "unchanged");
}

TEST(PlanSymbolGeometry, PolylineSegments) {
    std::vector<SymbolSegment> segments;
    AppendPolylineSegments(segments, {{0, 0}, {1, 0}, {1, 1}}, true);
    ASSERT_EQ(segments.size(), 3u);
    ExpectPoint(segments[2].start, 1, 1, "closing start");
    ExpectPoint(segments[2].end, 0, 0, "closing end");
    segments.clear();
    AppendPolylineSegments(segments, {{2, 3}}, true);
    ASSERT_EQ(segments.size(), 1u); // zero length
    AppendPolylineSegments(segments, {{2, 3}}, false);
    AppendPolylineSegments(segments, {}, true);
    EXPECT_EQ(segments.size(), 1u);
}

TEST(PlanSymbolGeometry, HatchSquareAndHole) {
    std::vector<SymbolSegment> segments;
    HatchPolygon(RectanglePoints(0.8, 0.8), 0.4, segments);
    ASSERT_EQ(segments.size(), 4u);
    const double ys[] = {-0.6, -0.2, 0.2, 0.6};
    for (size_t i = 0; i < 4; ++i) {
        ExpectPoint(segments[i].start, -0.8, ys[i], "start " + std::to_string(i));
        ExpectPoint(segments[i].end, 0.8, ys[i], "end " + std::to_string(i));
    }

    segments.clear();
    HatchPolygon({}, 0.4, segments);
    HatchPolygon(RectanglePoints(1, 1), 0.0, segments);
    EXPECT_TRUE(segments.empty());

    // Outer square, then a hole walked as part of the same point list (even-odd): the scan line through the hole
    // has two pieces; the one below it is split only by the bridge edges, which cross it twice at the same x.
    const std::vector<Point2D> ring{{-1, -1},     {1, -1},     {1, 1},     {-1, 1},     {-1, -1},
                                    {-0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}};
    HatchPolygon(ring, 2.0 / 3.0, segments); // y = -2/3, 0, 2/3
    ASSERT_EQ(segments.size(), 5u);
    ExpectPoint(segments[2].start, -1, 0, "left piece");
    ExpectPoint(segments[2].end, -0.5, 0, "left piece");
    ExpectPoint(segments[3].start, 0.5, 0, "right piece");
    ExpectPoint(segments[3].end, 1, 0, "right piece");
    ExpectPoint(segments[4].start, -1, 2.0 / 3.0, "above the hole");
    ExpectPoint(segments[4].end, 1, 2.0 / 3.0, "above the hole");
}

TEST(PlanSymbolGeometry, SegmentsOfEachKind) {
    const PlanSymbol symbol{
        .id = 1000,
        .primitives = {
            MakeSymbolLine(0, 0, 1, 0), MakeSymbolCircle(1, 0, 0), MakeSymbolPolygon(RectanglePoints(0.8, 0.8), true),
            SymbolPrimitive{
                .kind = SymbolPrimitiveKind::Arc, .points = {{0, 0}}, .radius = 1, .startAngle = 0, .endAngle = 90}}};
    EXPECT_EQ(PlanSymbolSegments(symbol, 0.0).size(), 1u + 48u + 4u + 12u);
    EXPECT_EQ(PlanSymbolSegments(symbol, 0.4).size(), 1u + 48u + 4u + 4u + 12u);
}

} // namespace
} // namespace Kandelor::Archicad
