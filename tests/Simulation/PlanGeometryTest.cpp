#include "LightSources/PlanGeometry.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

namespace {

Polygon2D SquareWithHole() {
    return {.outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, .holes = {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}}};
}

} // namespace

TEST(PlanGeometry, PointInPolygonEdgeRule) {
    struct Case {
        const char* name;
        Point2D p;
        bool inside;
    };
    const Case cases[] = {
        {"interior", {2, 2}, true},
        {"on outer edge", {10, 5}, true},
        {"on bottom edge", {3, 0}, true},
        {"on vertex", {0, 0}, true},
        {"on far vertex", {10, 10}, true},
        {"on hole edge", {4, 5}, true},
        {"on hole vertex", {6, 6}, true},
        {"inside hole", {5, 5}, false},
        {"outside", {11, 5}, false},
        {"outside near vertex", {-1e-6, -1e-6}, false},
        // Past the outline's box, but within the tolerance of its edge or vertex.
        {"just past the edge", {10 + 5e-10, 5}, true},
        {"just past the vertex", {-5e-10, -5e-10}, true},
    };
    const Polygon2D poly = SquareWithHole();
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon(poly, c.p), c.inside) << c.name;
}

TEST(PlanGeometry, DegenerateRings) {
    const Polygon2D twoPoints{.outer = {{0, 0}, {1, 0}}, .holes = {}};
    EXPECT_FALSE(PointInPolygon(twoPoints, {0.5, 0}));
    EXPECT_DOUBLE_EQ(DistanceToOutline(twoPoints, {0.5, 2}), 2.0);
    EXPECT_FALSE(InsideRing({}, {0, 0}));
    EXPECT_TRUE(std::isinf(DistanceToRing({}, {0, 0})));
    EXPECT_DOUBLE_EQ(DistanceToRing({{3, 4}}, {0, 0}), 5.0);
    EXPECT_TRUE(std::isinf(DistanceToOutline(Polygon2D{.outer = {{1, 1}}, .holes = {}}, {0, 0})));
    // A hole of two points still counts for distances but not for the inside test.
    const Polygon2D slit{.outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, .holes = {{{4, 5}, {6, 5}}}};
    EXPECT_TRUE(PointInPolygon(slit, {5, 5.5}));
    EXPECT_DOUBLE_EQ(DistanceToOutline(slit, {5, 5.5}), 0.5);
}

TEST(PlanGeometry, DistanceToSegmentClampsToEnds) {
    EXPECT_DOUBLE_EQ(DistanceToSegment({5, 3}, {0, 0}, {10, 0}), 3.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({13, 4}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment({3, 4}, {0, 0}, {0, 0}), 5.0);
    // The closing edge counts.
    EXPECT_DOUBLE_EQ(DistanceToRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {-2, 5}), 2.0);
}

TEST(PlanGeometry, LineIntervalsThroughHole) {
    const auto iv = LineIntervalsInside(SquareWithHole(), {-1, 5}, {11, 5});
    ASSERT_EQ(iv.size(), 2u);
    EXPECT_NEAR(iv[0].first, 1.0, 1e-12);
    EXPECT_NEAR(iv[0].second, 5.0, 1e-12);
    EXPECT_NEAR(iv[1].first, 7.0, 1e-12);
    EXPECT_NEAR(iv[1].second, 11.0, 1e-12);
}

TEST(PlanGeometry, LineIntervalsAlongEdgeAndThroughVertex) {
    // Along the bottom edge: the edge itself is parallel and gives no crossing; the line lies on the outline.
    const Polygon2D square{.outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, .holes = {}};
    const auto along = LineIntervalsInside(square, {-2, 0}, {12, 0});
    ASSERT_EQ(along.size(), 1u);
    EXPECT_NEAR(along[0].first, 2.0, 1e-12);
    EXPECT_NEAR(along[0].second, 12.0, 1e-12);

    // Through a vertex of a diamond: the vertex is met twice, the stretches join across it.
    const Polygon2D diamond{.outer = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, .holes = {}};
    const auto through = LineIntervalsInside(diamond, {-2, 0}, {2, 0});
    ASSERT_EQ(through.size(), 1u);
    EXPECT_NEAR(through[0].first, 1.0, 1e-12);
    EXPECT_NEAR(through[0].second, 3.0, 1e-12);

    // Line ending inside: the interval stops at b.
    const auto inside = LineIntervalsInside(square, {5, 5}, {15, 5});
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NEAR(inside[0].first, 0.0, 1e-12);
    EXPECT_NEAR(inside[0].second, 5.0, 1e-12);
}

TEST(PlanGeometry, LineIntervalsDegenerate) {
    EXPECT_TRUE(LineIntervalsInside(SquareWithHole(), {1, 1}, {1, 1}).empty());
    EXPECT_TRUE(LineIntervalsInside(Polygon2D{.outer = {{0, 0}, {1, 1}}, .holes = {}}, {0, 0}, {1, 0}).empty());
    EXPECT_TRUE(LineIntervalsInside(SquareWithHole(), {-5, -5}, {-1, 20}).empty());
}
