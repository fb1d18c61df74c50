#include "Simulation/GridStatistics.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

namespace {

// 3 x 2 nodes; node 1 and node 4 not calculated; node 2 calculated but outside the statistics.
CalculationGrid SmallGrid() {
    CalculationGrid g;
    g.nx = 3;
    g.ny = 2;
    g.calculationMask = {true, false, true, true, false, true};
    g.statisticsMask = {true, false, false, true, false, true};
    return g;
}

} // namespace

TEST(GridStatistics, OfValues) {
    const GridStatistics s = GridStatisticsOf({100, 200, 300});
    EXPECT_EQ(s.count, 3u);
    EXPECT_DOUBLE_EQ(s.mean, 200);
    EXPECT_DOUBLE_EQ(s.min, 100);
    EXPECT_DOUBLE_EQ(s.max, 300);
    EXPECT_DOUBLE_EQ(s.uniformity, 0.5);

    const GridStatistics zeros = GridStatisticsOf({0, 0});
    EXPECT_EQ(zeros.count, 2u);
    EXPECT_DOUBLE_EQ(zeros.mean, 0);
    EXPECT_DOUBLE_EQ(zeros.uniformity, 0);

    const GridStatistics empty = GridStatisticsOf({});
    EXPECT_EQ(empty.count, 0u);
    EXPECT_DOUBLE_EQ(empty.min, 0);
    EXPECT_DOUBLE_EQ(empty.max, 0);
}

TEST(GridStatistics, ZoneStatisticsUsesStatisticsMaskPoints) {
    const CalculationGrid g = SmallGrid();
    EXPECT_EQ(StatisticsMaskIndex(g), (std::vector<bool>{true, false, true, true}));
    const GridStatistics s = ZoneStatistics(g, {10, 999, 20, 30});
    EXPECT_EQ(s.count, 3u);
    EXPECT_DOUBLE_EQ(s.mean, 20);
    EXPECT_DOUBLE_EQ(s.max, 30);
    // Fewer values than points: only the positions that have a value count; extra values are ignored.
    EXPECT_EQ(ZoneStatistics(g, {10, 999}).count, 1u);
    EXPECT_EQ(ZoneStatistics(g, {10, 999, 20, 30, 40, 50}).count, 3u);
}

TEST(GridStatistics, ExpandPlacesValuesOnCalculatedNodes) {
    const CalculationGrid g = SmallGrid();
    const GridValues full = ExpandGridValues(g, {1, 2, 3, 4});
    EXPECT_EQ(full.grid, &g);
    ASSERT_EQ(full.values.size(), 6u);
    EXPECT_EQ(full.values[0], 1);
    EXPECT_TRUE(std::isnan(full.values[1]));
    EXPECT_EQ(full.values[2], 2);
    EXPECT_EQ(full.values[3], 3);
    EXPECT_TRUE(std::isnan(full.values[4]));
    EXPECT_EQ(full.values[5], 4);

    const GridValues partial = ExpandGridValues(g, {1, 2});
    EXPECT_EQ(partial.values[2], 2);
    EXPECT_TRUE(std::isnan(partial.values[3]));
    EXPECT_TRUE(std::isnan(partial.values[5]));

    const GridValues extra = ExpandGridValues(g, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(extra.values[5], 4);
}
