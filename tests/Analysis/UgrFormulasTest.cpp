#include "Analysis/UgrFormulas.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kandelor::Simulation;

TEST(UgrFormulas, GuthIndex) {
    EXPECT_DOUBLE_EQ(GuthPositionIndex(0, 0), 1.0);
    EXPECT_EQ(GuthPositionIndex(0, 89), 16.0);
    EXPECT_EQ(GuthPositionIndex(30, 120), 16.0);
    // Values of the CIE 117 position-index table (H/R 0.5, 1, 1.5 on the line of sight, T/R 0).
    const std::pair<double, double> onAxis[] = {{0.5, 2.86}, {1.0, 7.00}, {1.5, 13.15}};
    for (const auto& [hr, p] : onAxis) {
        const double sigma = std::atan(hr) * 180.0 / std::acos(-1.0);
        EXPECT_NEAR(GuthPositionIndex(0, sigma), p, 0.02 * p) << hr;
    }
}

TEST(UgrFormulas, Text) {
    EXPECT_EQ(FormatUgr(9.99), "< 10");
    EXPECT_EQ(FormatUgr(10), "10,0");
    EXPECT_EQ(FormatUgr(19.04), "19,0");
    EXPECT_EQ(FormatUgr(22.46), "22,5");
}
