/*
 * Tests how ReadLinearPath turns the selected host elements into plan paths. It counts and names
 * the elements it skips, flattens arcs into pieces of at most five degrees, refuses arc segments
 * of a full turn or more, and reduces sampled splines to within 5 mm. Each test builds elements
 * with the path fixtures and selects them through Read, which clears the warnings before each
 * read. SetUp and TearDown both reset the host, so no element or storey carries over from one test
 * to the next.
 */
#include "Commands/LinearPath.hpp"
#include "NewLightSources/PathFixtures.hpp"

#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;
using K::Simulation::Point2D;

namespace {

using namespace NewLightSourcesTest::Paths;

constexpr double Pi = 3.14159265358979323846;

// Adds an element of the given type with no fields set, for types the path reader passes over; 99
// is used as a type the name table does not know.
API_Guid AddOther(API_ElemTypeID type) {
    Fixture::ElementSpec spec;
    spec.type = type;
    return Fixture::AddElement(spec);
}

// Shortest distance from p to any segment of line: p is projected onto each segment and the
// nearest point is kept. A line of fewer than two points gives 1e300. For example, p = (1, 1)
// against (0, 0)-(2, 0) gives t = 0.5 and a distance of 1.
double DistanceToPolyline(const Point2D& p, const std::vector<Point2D>& line) {
    double best = 1e300;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point2D a = line[i - 1], b = line[i];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        // Clamping t to [0, 1] measures to the segment rather than its infinite line; a
        // zero-length segment uses t = 0, the distance to a.
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

class LinearPathTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Terreo");
    }
    void TearDown() override { Fixture::ResetHost(); }
    // Clearing warnings here makes each check see only the messages of this read.
    std::vector<K::Commands::LinearPath> Read(const std::vector<API_Guid>& selection) {
        Fixture::Select(selection);
        warnings.clear();
        return K::Commands::ReadLinearPath(ignored, warnings);
    }
    std::int32_t ignored = -1;
    std::vector<std::string> warnings;
};

TEST_F(LinearPathTest, OtherElementsAndShortPathsAreCountedAndNamed) {
    auto paths = Read({AddOther(API_WallID), AddOther(API_ZoneID), AddOther(API_WallID)});
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(ignored, 3);
    EXPECT_EQ(warnings, (std::vector<std::string>{"ignorado(s): 2 Parede", "ignorado(s): 1 Zona"}));

    // Four elements and three ignored: the circle, the 5 mm line and type 99. Only the circle and
    // type 99 are named in warnings, so a line too short to keep is counted but not reported. The
    // 2 cm line is the one path returned.
    paths = Read({AddOther(API_CircleID), AddLine(0, 0, 0.005, 0), AddLine(1, 1, 1.02, 1), AddOther(99)});
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].points.size(), 2u);
    EXPECT_EQ(ignored, 3);
    EXPECT_EQ(warnings, (std::vector<std::string>{"ignorado(s): 1 Circulo", "ignorado(s): 1 tipo 99"}));
    // Known type ids map to Portuguese names; any other id falls back to "tipo" followed by the
    // number, as 45 shows.
    const struct {
        std::int32_t type;
        const char* name;
    } names[] = {{1, "Parede"}, {6, "Objeto"},         {7, "Iluminacao"}, {8, "Laje"},
                 {17, "Zona"},  {18, "Preenchimento"}, {22, "Circulo"},   {45, "tipo 45"}};
    for (const auto& n : names)
        EXPECT_EQ(K::Commands::ElementTypeName(n.type), n.name);
}

// 180 degrees over pieces of at most 5 degrees gives 36 pieces. The end point is at 2 + cos(pi) =
// 1 in x.
TEST_F(LinearPathTest, ArcsAreFlattenedAtMostFiveDegreesAPiece) {
    // A half circle of radius 1: 36 pieces, 37 points on the circle.
    auto paths = Read({AddArc(2, 3, 1, 0, Pi)});
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].points.size(), 37u);
    for (const auto& p : paths[0].points)
        EXPECT_NEAR(std::hypot(p.x - 2, p.y - 3), 1.0, 1e-12);
    EXPECT_NEAR(paths[0].points.back().x, 1.0, 1e-12);

    // An ellipse arc with ratio 2 and its main axis along y: its points lie on the ellipse.
    paths = Read({AddArc(0, 0, 2, 0, Pi / 2, 2, Pi / 2)});
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].points.size(), 19u);
    for (const auto& p : paths[0].points)
        EXPECT_NEAR(p.y * p.y / 4 + p.x * p.x / 1, 1.0, 1e-9);

    // A polyline with one 90-degree arc segment: 17 interior points between its vertices.
    paths =
        Read({AddPolyline({{0, 0}, {1, 0}, {2, 1}}, {{2, 3, Pi / 2}}), AddPolyline({{0, 0}, {0.0004, 0}, {1, 0}}, {})});
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].points.size(), 3u + 17u);
    for (std::size_t i = 2; i < 19; ++i) // centre (1, 1), radius 1
        EXPECT_NEAR(std::hypot(paths[0].points[i].x - 1, paths[0].points[i].y - 1), 1.0, 1e-12) << i;
    EXPECT_EQ(paths[1].points.size(), 2u); // the repeated vertex within 1 mm kept once
}

TEST_F(LinearPathTest, ArcSegmentsOfAFullTurnOrMoreAreRefusedBeforeAnyPointIsMade) {
    // At 2 pi the centre lies at infinity; 1e6 radians would make millions of points before any limit.
    for (const double angle : {2 * Pi, -2 * Pi, 1e6, std::nan("")}) {
        std::vector<Point2D> points;
        EXPECT_FALSE(K::Commands::AppendArcChordPoints(points, {0, 0}, {1, 0}, angle)) << angle;
        EXPECT_TRUE(points.empty()) << angle;
    }
    std::vector<Point2D> points;
    // Only the points between the chord's ends are appended. 2 pi - 0.01 rad is about 359.4
    // degrees, which needs 72 pieces of at most 5 degrees and so 71 inner points.
    EXPECT_TRUE(K::Commands::AppendArcChordPoints(points, {0, 0}, {1, 0}, 2 * Pi - 0.01));
    EXPECT_EQ(points.size(), 71u); // 359.4 degrees in 72 pieces of at most 5
    // The chord of 1 m leaves 0.6 degrees of the circle out: radius 0.5 / sin(0.3 degrees), about 95.5 m.
    const double radius = 0.5 / std::sin(0.005);
    for (const auto& p : points)
        EXPECT_NEAR(std::hypot(p.x - 0.5, p.y + std::sqrt(radius * radius - 0.25)), radius, 1e-6);

    // The polyline's full-turn arc makes the whole polyline ignored, counted once and warned once,
    // while the separate line is still read.
    const auto paths = Read({AddPolyline({{0, 0}, {1, 0}, {2, 0}}, {{1, 2, 2 * Pi}}), AddLine(0, 0, 1, 0)});
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(ignored, 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "polilinha ignorada: nao foi possivel ler seus pontos, ou um arco dela gira uma volta "
                           "inteira ou mais");
}

TEST_F(LinearPathTest, SplinesAreSampledAndReducedToWithinFiveMillimetres) {
    // Collinear samples reduce to their ends.
    std::vector<Point2D> out{{0, 0}};
    const std::vector<Point2D> straight{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    K::Commands::SimplifyPolyline(straight, 0, 3, 0.005, out);
    EXPECT_EQ(out.size(), 2u);

    // An S curve with Bezier directions.
    const std::vector<Point2D> control{{0, 0}, {2, 1}, {4, 0}};
    // Each entry is [to previous, to next, angle]: the middle point leaves along x, and the ends
    // at plus and minus 0.8 rad.
    const std::vector<std::array<double, 3>> dirs{{0, 1, 0.8}, {1, 1, 0}, {1, 0, -0.8}};
    auto paths = Read({AddSpline(control, dirs)});
    ASSERT_EQ(paths.size(), 1u);
    const auto& points = paths[0].points;
    EXPECT_TRUE(warnings.empty());
    EXPECT_LT(points.size(), 129u);
    EXPECT_GT(points.size(), 8u);
    // The drawn curve, densely sampled, stays within 5 mm of the path.
    for (int k = 0; k < 2; ++k) {
        const Point2D p0 = control[k], p3 = control[k + 1];
        const Point2D p1{p0.x + dirs[k][1] * std::cos(dirs[k][2]), p0.y + dirs[k][1] * std::sin(dirs[k][2])};
        const Point2D p2{p3.x - dirs[k + 1][0] * std::cos(dirs[k + 1][2]),
                         p3.y - dirs[k + 1][0] * std::sin(dirs[k + 1][2])};
        for (int j = 0; j <= 1000; ++j) {
            const double t = j / 1000.0, u = 1 - t;
            const Point2D c{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
            ASSERT_LT(DistanceToPolyline(c, points), 0.0051) << k << " " << t;
        }
    }

    // Without directions: the polyline through its points, with one warning per such spline; closed returns.
    paths = Read({AddSpline({{0, 0}, {1, 0}, {1, 1}}, {}, true), AddSpline({{0, 0}, {1, 0}}, {{0, 0, 0}})});
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].points.size(), 4u);
    EXPECT_NEAR(paths[0].points.back().x, 0.0, 1e-12);
    EXPECT_EQ(warnings, (std::vector<std::string>(2, "spline sem as direcoes de Bezier no memo: lida como "
                                                     "polilinha pelos pontos")));
}

} // namespace
