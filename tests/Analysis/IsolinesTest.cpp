#include "Analysis/Isolines.hpp"

#include <gtest/gtest.h>

#include "ContourFixtures.hpp"

using namespace Kandelor::Simulation;
using namespace AnalysisFixtures;

TEST(Isolines, LinearFieldGivesStraightLinesAtTheLevel) {
    // v = 10x + 3y: the line of level L is 10x + 3y = L, crossing the grid from bottom to top.
    const CalculationGrid grid = FullGrid(11, 8, 0.5);
    const GridValues values = Field(grid, [](double x, double y) { return 10 * x + 3 * y; });
    const std::vector<Isoline> lines = ComputeIsolines(values, {12.5, 30});
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_FALSE(lines[k].closed);
        EXPECT_EQ(lines[k].level, k == 0 ? 12.5 : 30.0) << "level after level in list order";
        ASSERT_GE(lines[k].points.size(), 2u);
        for (const Point2D& p : lines[k].points) {
            EXPECT_NEAR(10 * p.x + 3 * p.y, lines[k].level, 1e-9);
        }
    }
    // The open line starts at its end with the smallest edge key: on the bottom row.
    EXPECT_NEAR(lines[0].points.front().y, 0.0, 1e-12);
    EXPECT_NEAR(lines[0].points.back().y, 3.5, 1e-12);
}

TEST(Isolines, DegenerateInputs) {
    const CalculationGrid row = FullGrid(5, 1);
    EXPECT_TRUE(ComputeIsolines(Field(row, [](double x, double) { return x; }), {1.5}).empty());
    EXPECT_TRUE(ComputeIsolines(GridValues{}, {1.0}).empty());
    const CalculationGrid grid = FullGrid(4, 4);
    const GridValues ramp = Field(grid, [](double x, double) { return x; });
    EXPECT_TRUE(ComputeIsolines(ramp, {}).empty());
    EXPECT_TRUE(ComputeIsolines(ramp, {-1}).empty());
    EXPECT_TRUE(ComputeIsolines(ramp, {10}).empty());
    EXPECT_TRUE(ComputeIsolines(Field(grid, [](double, double) { return 7.0; }), {7.0}).empty())
        << "equal to the level counts as above";
}

TEST(Isolines, SinglePeakGivesOneClosedDiamond) {
    const CalculationGrid grid = FullGrid(5, 5);
    const GridValues values = Field(grid, [](double x, double y) { return x == 2 && y == 2 ? 10.0 : 0.0; });
    const std::vector<Isoline> lines = ComputeIsolines(values, {5});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].closed);
    ASSERT_EQ(lines[0].points.size(), 5u);
    EXPECT_EQ(lines[0].points.front().x, lines[0].points.back().x);
    EXPECT_EQ(lines[0].points.front().y, lines[0].points.back().y);
    for (const Point2D& p : lines[0].points) {
        EXPECT_NEAR(std::abs(p.x - 2) + std::abs(p.y - 2), 0.5, 1e-12);
    }
}

TEST(Isolines, MissingValueEndsTheCurve) {
    const CalculationGrid grid = FullGrid(6, 6);
    GridValues values = Field(grid, [](double x, double) { return x; });
    values.values[3 + 6 * 2] = kNaN; // node (3, 2)
    const std::vector<Isoline> lines = ComputeIsolines(values, {2.5});
    ASSERT_EQ(lines.size(), 2u) << "the curve at x = 2.5 is cut by the cells around (3, 2)";
    for (const Isoline& line : lines) {
        EXPECT_FALSE(line.closed);
        for (const Point2D& p : line.points) {
            EXPECT_NEAR(p.x, 2.5, 1e-12);
        }
    }
    EXPECT_NEAR(lines[0].points.front().y, 0.0, 1e-12);
    EXPECT_NEAR(lines[0].points.back().y, 1.0, 1e-12) << "ends on the last edge before the cell without value";
    EXPECT_NEAR(lines[1].points.front().y, 3.0, 1e-12);
    EXPECT_NEAR(lines[1].points.back().y, 5.0, 1e-12);
}

TEST(Isolines, SaddleRule) {
    int edges[4];
    ASSERT_EQ(MarchingSquaresCase(10, 0, 10, 0, 4, edges), 2);
    EXPECT_EQ((std::vector<int>(edges, edges + 4)), (std::vector<int>{3, 2, 0, 1})) << "corners 1 and 3 cut off";
    ASSERT_EQ(MarchingSquaresCase(10, 0, 10, 0, 6, edges), 2);
    EXPECT_EQ((std::vector<int>(edges, edges + 4)), (std::vector<int>{3, 0, 1, 2})) << "corners 0 and 2 cut off";
    ASSERT_EQ(MarchingSquaresCase(0, 10, 0, 10, 4, edges), 2);
    EXPECT_EQ((std::vector<int>(edges, edges + 4)), (std::vector<int>{3, 0, 1, 2}));
}

TEST(Isolines, DeterministicOrder) {
    const CalculationGrid grid = FullGrid(30, 25, 0.2);
    const GridValues values = Field(
        grid, [](double x, double y) { return 100 * std::sin(x) * std::cos(1.3 * y) + 50 * std::sin(0.7 * x * y); });
    const std::vector<Isoline> a = ComputeIsolines(values, {-20, 10, 40});
    const std::vector<Isoline> b = ComputeIsolines(values, {-20, 10, 40});
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 3u);
    bool seenClosed = false;
    double level = -1e9;
    for (std::size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].points.size(), b[k].points.size());
        EXPECT_EQ(a[k].points.front().x, b[k].points.front().x);
        EXPECT_EQ(a[k].points.front().y, b[k].points.front().y);
        if (a[k].level != level) {
            level = a[k].level;
            seenClosed = false;
        }
        EXPECT_FALSE(seenClosed && !a[k].closed) << "open lines precede closed lines within a level";
        seenClosed = seenClosed || a[k].closed;
    }
}
