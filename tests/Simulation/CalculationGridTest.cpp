#include "Simulation/CalculationGrid.hpp"
#include "Simulation/GridStatistics.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

namespace {

Polygon2D Rectangle(double w, double h) {
    return {.outer = {{0, 0}, {w, 0}, {w, h}, {0, h}}, .holes = {}};
}

} // namespace

TEST(CalculationGrid, AutomaticSpacing) {
    EXPECT_NEAR(AutomaticSpacing(10, 10), std::sqrt(100.0 / 4000.0), 1e-12);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(5, 5), 0.1);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(40, 25), 0.5);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(0, 10), 0.1);
    EXPECT_DOUBLE_EQ(AutomaticSpacing(-3, 10), 0.1);
}

TEST(CalculationGrid, RectangleTenByFour) {
    const CalculationGrid g = CalculationGridFor(Rectangle(10, 4), 2.0, {});
    EXPECT_DOUBLE_EQ(g.z, 2.75);
    EXPECT_EQ(g.nx, 100);
    EXPECT_EQ(g.ny, 40);
    EXPECT_DOUBLE_EQ(g.x0, 0.05);
    EXPECT_DOUBLE_EQ(g.y0, 0.05);
    EXPECT_NEAR(g.dx, 0.1, 1e-12);
    EXPECT_NEAR(g.dy, 0.1, 1e-12);
    EXPECT_FALSE(g.borderDropped);
    // Every node lies 0.05 m or more from the wall, so all are calculated.
    EXPECT_EQ(GridPointCount(g), 4000u);
    // Statistics: nodes at least 0.5 m from every wall: x in 0.55..9.45 (90 nodes), y in 0.55..3.45 (30 nodes).
    EXPECT_EQ(std::count(g.statisticsMask.begin(), g.statisticsMask.end(), true), 90 * 30);
    EXPECT_FALSE(g.statisticsMask[0]);
    EXPECT_TRUE(g.statisticsMask[5 * 100 + 5]);
    EXPECT_FALSE(g.statisticsMask[4 * 100 + 50]);
    const auto last = GridPoints(g).back();
    EXPECT_NEAR(last.x, 9.95, 1e-9);
    EXPECT_NEAR(last.y, 3.95, 1e-9);
}

TEST(CalculationGrid, PointsInIndexOrderSkipHoles) {
    const Polygon2D poly{.outer = {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                         .holes = {{{1.5, 1.5}, {2.5, 1.5}, {2.5, 2.5}, {1.5, 2.5}}}};
    const CalculationGrid g =
        CalculationGridFor(poly, 0.0, {.statisticsBorder = 0.0, .wallOffset = 0.0, .spacing = 1.0});
    EXPECT_EQ(g.nx, 5);
    EXPECT_EQ(g.ny, 5);
    const auto pts = GridPoints(g);
    // Node (2, 2) lies strictly inside the hole; the nodes on the hole's edges count as inside.
    ASSERT_EQ(pts.size(), 24u);
    EXPECT_EQ(GridPointCount(g), 24u);
    EXPECT_DOUBLE_EQ(pts[1].x, 1.0);
    EXPECT_DOUBLE_EQ(pts[1].y, 0.0);
    EXPECT_DOUBLE_EQ(pts[5].x, 0.0);
    EXPECT_DOUBLE_EQ(pts[5].y, 1.0);
    EXPECT_DOUBLE_EQ(pts[12].x, 3.0);
    EXPECT_DOUBLE_EQ(pts[12].y, 2.0);
}

TEST(CalculationGrid, CorridorDropsBorder) {
    const CalculationGrid g = CalculationGridFor(Rectangle(6, 0.8), 0.0, {});
    EXPECT_TRUE(g.borderDropped);
    EXPECT_EQ(g.statisticsMask, g.calculationMask);
    EXPECT_GT(GridPointCount(g), 0u);
}

TEST(CalculationGrid, NarrowerThanTwiceTheWallOffset) {
    const Polygon2D sliver = Rectangle(3, 0.08);
    const CalculationGrid g = CalculationGridFor(sliver, 0.0, {.statisticsBorder = 0.0});
    // The y margin is dropped: nodes on both walls, none 0.05 m from a wall, so all inside ones are calculated.
    EXPECT_DOUBLE_EQ(g.y0, 0.0);
    EXPECT_GT(GridPointCount(g), 0u);
    EXPECT_EQ(GridPointCount(g), static_cast<std::uint64_t>(g.nx) * g.ny);
    EXPECT_FALSE(g.borderDropped);
    EXPECT_EQ(ZoneStatistics(g, std::vector<double>(GridPointCount(g), 10.0)).count, 0u);
}

TEST(CalculationGrid, TwoPointOutlineHasNoNodes) {
    const CalculationGrid g = CalculationGridFor(Polygon2D{.outer = {{0, 0}, {5, 5}}, .holes = {}}, 1.0, {});
    EXPECT_EQ(g.nx, 0);
    EXPECT_EQ(g.ny, 0);
    EXPECT_DOUBLE_EQ(g.dx, 0.25);
    EXPECT_DOUBLE_EQ(g.dy, 0.25);
    EXPECT_DOUBLE_EQ(g.z, 1.75);
    EXPECT_TRUE(g.calculationMask.empty());
    EXPECT_TRUE(GridPoints(g).empty());
}

TEST(CalculationGrid, StepNeverExceedsSpacing) {
    const CalculationGrid g = CalculationGridFor(Rectangle(3.33, 2.0), 0.0, {.wallOffset = 0.0, .spacing = 0.5});
    EXPECT_EQ(g.nx, 8); // 3.33 / 0.5 = 6.66 -> 7 intervals
    EXPECT_EQ(g.ny, 5); // exactly 4 intervals
    EXPECT_LE(g.dx, 0.5);
    EXPECT_NEAR(g.dx * 7, 3.33, 1e-12);
}

TEST(CalculationGrid, ZoneTooLargeToCalculateIsRefusedBeforeItsNodesExist) {
    // 10 km across at the largest automatic spacing: 20001 x 20001 nodes, 4e8 points.
    const CalculationGrid huge = CalculationGridFor(Rectangle(10000, 10000), 0.0, {});
    EXPECT_EQ(huge.refusedNodes, 20001ull * 20001ull);
    EXPECT_EQ(huge.nx, 0);
    EXPECT_EQ(huge.ny, 0);
    EXPECT_TRUE(huge.calculationMask.empty());
    EXPECT_EQ(GridPointCount(huge), 0u);

    // One node per side beyond the square root of the bound (with no margin, one node per metre).
    GridOptions options;
    options.wallOffset = 0.0;
    options.spacing = 1.0;
    const auto side = static_cast<double>(static_cast<std::uint64_t>(std::sqrt(double(kMaxGridNodes))));
    const CalculationGrid beyond = CalculationGridFor(Rectangle(side, side), 0.0, options);
    EXPECT_EQ(beyond.refusedNodes, static_cast<std::uint64_t>((side + 1) * (side + 1)));
    EXPECT_TRUE(beyond.calculationMask.empty());
}
