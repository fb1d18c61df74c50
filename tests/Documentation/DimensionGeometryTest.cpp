#include "Documentation/DimensionGeometry.hpp"

#include "AddOn/PreferenceStore.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Commands;
using Kandelor::Simulation::Point2D;
using Kandelor::Simulation::Polygon2D;

namespace {

constexpr double kPi = 3.14159265358979323846;

Polygon2D Rectangle(double w, double h) {
    return {{{0, 0}, {w, 0}, {w, h}, {0, h}}, {}};
}

Point2D Turn(Point2D p, double a) {
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

double Length(Point2D a, Point2D b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Sum of the pieces of a chain, measured along its dimension line.
double ChainSum(const DimensionChain& chain) {
    double sum = 0.0;
    for (std::size_t i = 1; i < chain.linePoints.size(); ++i) {
        sum += Length(chain.linePoints[i - 1], chain.linePoints[i]);
    }
    return sum;
}

} // namespace

TEST(DimensionGeometry, PrincipalAxisFoldsIntoAQuarterTurn) {
    struct Case {
        double wallDegrees, axisDegrees;
    };
    for (const Case c : std::vector<Case>{{0, 0}, {60, -30}, {45, 45}, {-45, 45}, {90, 0}, {180, 0}, {-100, -10}}) {
        const double a = c.wallDegrees * kPi / 180;
        // a long wall at the angle, a short one across
        const Polygon2D room{{{0, 0}, Turn({5, 0}, a), Turn({5, 1}, a), Turn({0, 1}, a)}, {}};
        const Point2D axis = PrincipalAxis(room);
        EXPECT_NEAR(std::atan2(axis.y, axis.x) * 180 / kPi, c.axisDegrees, 1e-9) << c.wallDegrees;
    }
}

TEST(DimensionGeometry, SingleLuminaireAndRegularGrid) {
    const DimensionOptions options;
    // One luminaire off-centre in a 4 x 3 room: two axes from wall to wall and two chains wall - luminaire - wall.
    const std::vector<Point2D> one{{1.5, 1.0}};
    const auto axes = BuildZoneAxisLines(Rectangle(4, 3), one, options);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_NEAR(Length(axes[0].start, axes[0].end), 4.0, 1e-9);
    EXPECT_NEAR(Length(axes[1].start, axes[1].end), 3.0, 1e-9);
    const auto chains = BuildZoneDimensions(Rectangle(4, 3), one, options);
    ASSERT_EQ(chains.size(), 2u);
    ASSERT_EQ(chains[0].referencePoints.size(), 3u);
    ASSERT_EQ(chains[1].referencePoints.size(), 3u);
    EXPECT_NEAR(chains[0].referencePoints[0].x, 0.0, 1e-9);
    EXPECT_NEAR(chains[0].referencePoints[2].x, 4.0, 1e-9);
    EXPECT_NEAR(ChainSum(chains[0]), 4.0, 1e-9);
    EXPECT_NEAR(ChainSum(chains[1]), 3.0, 1e-9);
    EXPECT_NEAR(chains[0].linePoints[0].y, 1.3, 1e-9); // offset A above the luminaire axis

    // A 3 x 2 grid: one chain per direction (wall, three columns, wall / wall, two rows, wall) and five axes.
    std::vector<Point2D> grid;
    for (double y : {1.0, 2.0}) {
        for (double x : {1.0, 3.0, 5.0}) {
            grid.push_back({x, y});
        }
    }
    EXPECT_EQ(BuildZoneAxisLines(Rectangle(6, 3), grid, options).size(), 5u);
    const auto gridChains = BuildZoneDimensions(Rectangle(6, 3), grid, options);
    ASSERT_EQ(gridChains.size(), 2u);
    EXPECT_EQ(gridChains[0].referencePoints.size(), 5u);
    EXPECT_EQ(gridChains[1].referencePoints.size(), 4u);
    EXPECT_NEAR(ChainSum(gridChains[0]), 6.0, 1e-9);
    EXPECT_NEAR(ChainSum(gridChains[1]), 3.0, 1e-9);
    EXPECT_NEAR(gridChains[0].referencePoints[1].y, 1.0, 1e-9); // the row of smallest across coordinate

    // Nothing without a ring of three points or without luminaires.
    EXPECT_TRUE(BuildZoneAxisLines({{{0, 0}, {1, 0}}, {}}, one, options).empty());
    EXPECT_TRUE(BuildZoneDimensions(Rectangle(4, 3), {}, options).empty());
}

TEST(DimensionGeometry, LShapedRoomSplitsTheRowAtTheNotch) {
    // An L: 6 wide at the bottom (y 0..2), 2 wide above (x 0..2, y 2..5). Luminaires at y = 3 on both sides of
    // the inner corner's wall are cut by it.
    const Polygon2D l{{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, {}};
    const std::vector<Point2D> points{{1, 1}, {4, 1}, {1, 3.5}};
    DimensionOptions options;
    const auto axes = BuildZoneAxisLines(l, points, options);
    // rows y = 1 (one chain), y = 3.5 (one); columns x = 1 (from 0 to 5 through both), x = 4 (0..2)
    ASSERT_EQ(axes.size(), 4u);
    // A row whose luminaires are separated by the notch: x = 1 and x = 4 at y = 3 is cut (x = 4 outside).
    const Polygon2D u{{{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, {}};
    const std::vector<Point2D> row{{1, 3}, {5, 3}};
    const auto split = BuildZoneAxisLines(u, row, options);
    ASSERT_EQ(split.size(), 4u); // the row gives two lines, each column one
    EXPECT_NEAR(Length(split[0].start, split[0].end), 2.0, 1e-9);
    EXPECT_NEAR(Length(split[1].start, split[1].end), 2.0, 1e-9);
    const auto chains = BuildZoneDimensions(u, row, options);
    // Horizontal: the two pieces of the row, each wall to wall; vertical: one chain, since both luminaires stand
    // on the same row axis, which is measured once.
    ASSERT_EQ(chains.size(), 3u);
    EXPECT_NEAR(ChainSum(chains[0]), 2.0, 1e-9);
    EXPECT_NEAR(ChainSum(chains[1]), 2.0, 1e-9);
    EXPECT_NEAR(ChainSum(chains[2]), 4.0, 1e-9);
}

TEST(DimensionGeometry, RotatingTheRoomRotatesTheResult) {
    std::vector<Point2D> grid{{1, 1}, {3, 1}, {5, 1}, {1, 2}, {3, 2}, {5, 2}};
    const DimensionOptions options;
    const auto plainChains = BuildZoneDimensions(Rectangle(6, 3), grid, options);
    const auto plainAxes = BuildZoneAxisLines(Rectangle(6, 3), grid, options);
    for (double degrees : {20.0, 37.0, -30.0}) {
        const double a = degrees * kPi / 180;
        Polygon2D room = Rectangle(6, 3);
        for (Point2D& p : room.outer) {
            p = Turn(p, a);
        }
        std::vector<Point2D> turned;
        for (const Point2D& p : grid) {
            turned.push_back(Turn(p, a));
        }
        const auto chains = BuildZoneDimensions(room, turned, options);
        ASSERT_EQ(chains.size(), plainChains.size());
        for (std::size_t c = 0; c < chains.size(); ++c) {
            ASSERT_EQ(chains[c].referencePoints.size(), plainChains[c].referencePoints.size());
            for (std::size_t i = 0; i < chains[c].referencePoints.size(); ++i) {
                const Point2D expected = Turn(plainChains[c].referencePoints[i], a);
                EXPECT_NEAR(chains[c].referencePoints[i].x, expected.x, 1e-9);
                EXPECT_NEAR(chains[c].referencePoints[i].y, expected.y, 1e-9);
                const Point2D line = Turn(plainChains[c].linePoints[i], a);
                EXPECT_NEAR(chains[c].linePoints[i].x, line.x, 1e-9);
                EXPECT_NEAR(chains[c].linePoints[i].y, line.y, 1e-9);
            }
        }
        EXPECT_EQ(BuildZoneAxisLines(room, turned, options).size(), plainAxes.size());
    }
}

TEST(DimensionGeometry, GroupingAndWalls) {
    const CoordinateGroups g = GroupCoordinates({0.0, 0.03, 0.015, 1.0}, 0.02);
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.groupOf, (std::vector<std::int32_t>{0, 0, 0, 1}));
    EXPECT_EQ(GroupCoordinates({0.0, 0.25}, 0.25).count, 1); // a gap equal to the tolerance does not split
    EXPECT_EQ(GroupCoordinates({0.0, 0.5}, 0.25).count, 2);
    EXPECT_EQ(GroupCoordinates({}, 0.1).count, 0);

    // A luminaire on a wall: the ray does not find that wall; its chain starts at the luminaire itself.
    const DimensionOptions options;
    const auto chains = BuildZoneDimensions(Rectangle(4, 3), {{0.0, 1.5}}, options);
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].referencePoints.size(), 2u);
    EXPECT_NEAR(chains[0].referencePoints[0].x, 0.0, 1e-12);
    EXPECT_TRUE(std::isinf(RayDistanceToOutline(Rectangle(4, 3), {0.0, 1.5}, {-1, 0})));
}

TEST(DimensionStyleText, FormatAndParse) {
    DimensionStyle s;
    s.axisPen = 7;
    s.sameAxisTolerance = 0.05;
    EXPECT_EQ(FormatDimensionStyle(s), "KandelorDimensionStyle 2\n7 0.050000000000000003\n");
    s.sameAxisTolerance = 0.02;
    EXPECT_EQ(FormatDimensionStyle(s), "KandelorDimensionStyle 2\n7 0.02\n");
    struct Case {
        std::string text;
        bool ok;
        std::int32_t pen;
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"KandelorDimensionStyle 2\n0 9", true, 1, 0.5},
        {"KandelorDimensionStyle 2\n300 0.0001 resto", true, 255, 0.001},
        {"KandelorDimensionStyle 2\n12\n0.3\n", true, 12, 0.3},
        {"KandelorDimensionStyle 1\n7 0.05\n", false, 3, 0.04},
        {"KandelorDimensionStyle 2\r\n7 0.05\n", false, 3, 0.04},
        {"KandelorDimensionStyle 2\nsete\n", false, 3, 0.04},
        {"KandelorDimensionStyle 2\n7 nan\n", false, 3, 0.04},
        {"KandelorDimensionStyle 2", false, 3, 0.04},
    };
    for (const Case& c : cases) {
        DimensionStyle parsed{3, 0.04};
        EXPECT_EQ(ParseDimensionStyle(c.text, parsed), c.ok) << c.text;
        EXPECT_EQ(parsed.axisPen, c.pen) << c.text;
        EXPECT_DOUBLE_EQ(parsed.sameAxisTolerance, c.tolerance) << c.text;
    }
}
