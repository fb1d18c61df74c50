#pragma once

#include <cstdint>
#include <vector>

#include "Simulation/CalculationGrid.hpp"

namespace Kandelor::Simulation {

struct GridStatistics {
    std::uint64_t count = 0;
    double mean = 0.0;
    double min = 0.0;
    double max = 0.0;
    double uniformity = 0.0; // min / mean; 0 when the mean is not positive
};

// A grid's values on all its nodes; NaN where nothing was calculated. The grid is not owned.
struct GridValues {
    const CalculationGrid* grid = nullptr;
    std::vector<double> values;
};

GridStatistics GridStatisticsOf(const std::vector<double>& values);
// Statistics of the compact values (one per calculated point) whose point lies in the statistics mask.
GridStatistics ZoneStatistics(const CalculationGrid& grid, const std::vector<double>& compactValues);
GridValues ExpandGridValues(const CalculationGrid& grid, const std::vector<double>& compactValues);

} // namespace Kandelor::Simulation
