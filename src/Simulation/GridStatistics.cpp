#include "Simulation/GridStatistics.hpp"

#include <algorithm>
#include <limits>

namespace Kandelor::Simulation {

GridStatistics GridStatisticsOf(const std::vector<double>& values) {
    GridStatistics stats;
    if (values.empty())
        return stats;
    stats.count = values.size();
    stats.min = values.front();
    stats.max = values.front();
    double sum = 0.0;
    for (double v : values) {
        sum += v;
        stats.min = std::min(stats.min, v);
        stats.max = std::max(stats.max, v);
    }
    stats.mean = sum / static_cast<double>(values.size());
    stats.uniformity = stats.mean > 0.0 ? stats.min / stats.mean : 0.0;
    return stats;
}

GridStatistics ZoneStatistics(const CalculationGrid& grid, const std::vector<double>& compactValues) {
    const std::vector<bool> index = StatisticsMaskIndex(grid);
    const std::size_t n = std::min(compactValues.size(), index.size());
    std::vector<double> counted;
    counted.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (index[i])
            counted.push_back(compactValues[i]);
    }
    return GridStatisticsOf(counted);
}

GridValues ExpandGridValues(const CalculationGrid& grid, const std::vector<double>& compactValues) {
    GridValues result;
    result.grid = &grid;
    result.values.assign(grid.calculationMask.size(), std::numeric_limits<double>::quiet_NaN());
    std::size_t cursor = 0;
    for (std::size_t k = 0; k < grid.calculationMask.size() && cursor < compactValues.size(); ++k) {
        if (grid.calculationMask[k])
            result.values[k] = compactValues[cursor++];
    }
    return result;
}

} // namespace Kandelor::Simulation
