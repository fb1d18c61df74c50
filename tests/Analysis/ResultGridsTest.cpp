#include "Analysis/ResultGrids.hpp"

#include <gtest/gtest.h>

#include "ContourFixtures.hpp"

using namespace Kandelor::Simulation;
using namespace AnalysisFixtures;

TEST(BorderBand, RectangleInset) {
    const Polygon2D room{{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {}};
    const std::vector<Isoline> lines = BorderBandOutline(room, 0.5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].closed);
    EXPECT_LT(lines[0].points.size(), 40u) << "collinear points along the sides removed";
    const double cell = std::sqrt(12.0 / 250000.0) * 1.5;
    for (const Point2D& p : lines[0].points) {
        const double inset = std::min(std::min(p.x, 4 - p.x), std::min(p.y, 3 - p.y));
        EXPECT_NEAR(inset, 0.5, cell);
        EXPECT_GE(p.x, 0.5 - cell);
        EXPECT_LE(p.x, 3.5 + cell);
    }
    EXPECT_TRUE(BorderBandOutline(room, 0).empty());
    EXPECT_TRUE(BorderBandOutline(room, -1).empty());
    EXPECT_TRUE(BorderBandOutline(Polygon2D{{{0, 0}, {1, 1}}, {}}, 0.1).empty());
    EXPECT_TRUE(BorderBandOutline(room, 1.6).empty());
}

TEST(ResultGrids, SampleGridValue) {
    CalculationGrid grid = FullGrid(4, 4, 1.0);
    const GridValues values = Field(grid, [](double x, double y) { return 10 * x + y; });
    EXPECT_NEAR(SampleGridValue(grid, values.values, {1.25, 2.5}), 15.0, 1e-12) << "bilinear";
    grid.calculationMask[3 + 4 * 3] = false;
    EXPECT_EQ(SampleGridValue(grid, values.values, {2.0, 3.0}), 23.0) << "on a node: its value";
    const double weighted = SampleGridValue(grid, values.values, {2.6, 2.6});
    EXPECT_GT(weighted, 22.0);
    EXPECT_LT(weighted, 33.0);
    EXPECT_NE(weighted, 10 * 2.6 + 2.6) << "not bilinear when a node of the cell is outside the mask";
    CalculationGrid empty = FullGrid(3, 3);
    empty.calculationMask.assign(9, false);
    EXPECT_EQ(SampleGridValue(empty, std::vector<double>(9, 5.0), {1, 1}), 0.0);
}

TEST(ResultGrids, ResampleGrid) {
    const Polygon2D room{{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {}};
    GridOptions options;
    options.statisticsBorder = 0;
    options.wallOffset = 0.1;
    options.spacing = 0.5;
    const CalculationGrid grid = CalculationGridFor(room, 0.0, options);
    std::vector<double> compact;
    for (const Point2D& p : GridPoints(grid)) {
        compact.push_back(100 * p.x);
    }
    const std::vector<Isoband> bands = ResampleGrid(grid, compact, room, {100, 200, 300}, 0.05);
    ASSERT_EQ(bands.size(), 4u);
    double area = 0;
    for (const Isoband& band : bands) {
        for (const Polygon2D& polygon : band.polygons) {
            area += std::abs(RingArea(polygon.outer));
        }
    }
    EXPECT_NEAR(area, 3.99 * 2.99, 0.1) << "the fine grid covers the room less its 5 mm offset";
    compact.pop_back();
    EXPECT_TRUE(ResampleGrid(grid, compact, room, {100}, 0.05).empty());
    EXPECT_TRUE(ResampleGrid(CalculationGrid{}, {}, room, {100}, 0.05).empty());
}
