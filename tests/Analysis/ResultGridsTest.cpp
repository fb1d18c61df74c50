#include "Analysis/ResultGrids.hpp"

#include <gtest/gtest.h>

#include "Analysis/Isolines.hpp"
#include "ContourFixtures.hpp"
#include "LightSources/PlanGeometry.hpp"
#include "Simulation/CalculationGrid.hpp"

#include <algorithm>
#include <cmath>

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

// The band's curve is the one the distance of every fine point gives, to the last bit, whatever the outline: the
// points measured are only those near the band, the others keep a bound on their side of it.
TEST(BorderBand, SameCurveAsMeasuringEveryPoint) {
    const struct {
        const char* name;
        Polygon2D outline;
        double width;
    } cases[] = {
        {"office", {{{0.2, 0.2}, {4.7, 0.2}, {4.7, 5.2}, {0.2, 5.2}}, {}}, 0.5},
        {"L", {{{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 7}, {0, 7}}, {}}, 0.5},
        {"column", {{{0, 0}, {10, 0}, {10, 6}, {0, 6}}, {{{4, 2}, {4.4, 2}, {4.4, 2.4}, {4, 2.4}}}}, 0.75},
        {"triangle", {{{0, 0}, {6, 0}, {1, 4}}, {}}, 0.3},
        {"corridor", {{{0, 0}, {60, 0}, {60, 1.5}, {0, 1.5}}, {}}, 0.5},
    };
    for (const auto& c : cases) {
        double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
        for (const Point2D& p : c.outline.outer) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        const double cell = std::max(std::sqrt((maxX - minX) * (maxY - minY) / 250000.0), 0.01);
        const CalculationGrid grid = CalculationGridFor(c.outline, 0.0, SurfaceGridOptions(0.0, cell));
        std::vector<double> distances;
        for (const Point2D& p : GridPoints(grid))
            distances.push_back(DistanceToOutline(c.outline, p));
        const std::vector<Isoline> reference = ComputeIsolines(ExpandGridValues(grid, distances), {c.width});
        const std::vector<Isoline> lines = BorderBandOutline(c.outline, c.width);
        ASSERT_EQ(lines.size(), reference.size()) << c.name;
        ASSERT_FALSE(lines.empty()) << c.name;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].closed, reference[k].closed) << c.name;
            // The band's line keeps the corners of the measured one, in its order, at the same coordinates.
            std::size_t at = 0;
            for (const Point2D& p : lines[k].points) {
                while (at < reference[k].points.size() &&
                       (reference[k].points[at].x != p.x || reference[k].points[at].y != p.y))
                    ++at;
                ASSERT_LT(at, reference[k].points.size()) << c.name << ": (" << p.x << ", " << p.y << ")";
            }
            EXPECT_EQ(lines[k].points.front().x, reference[k].points.front().x) << c.name;
            EXPECT_EQ(lines[k].points.back().y, reference[k].points.back().y) << c.name;
        }
    }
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
