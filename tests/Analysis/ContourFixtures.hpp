#pragma once

#include <cmath>
#include <functional>
#include <limits>

#include "Simulation/GridStatistics.hpp"

namespace AnalysisFixtures {

// A full grid with every node calculated.
inline Kandelor::Simulation::CalculationGrid FullGrid(int nx, int ny, double step = 1.0, double x0 = 0.0,
                                                      double y0 = 0.0) {
    Kandelor::Simulation::CalculationGrid grid;
    grid.x0 = x0;
    grid.y0 = y0;
    grid.dx = step;
    grid.dy = step;
    grid.nx = nx;
    grid.ny = ny;
    grid.calculationMask.assign(static_cast<std::size_t>(nx * ny), true);
    grid.statisticsMask = grid.calculationMask;
    return grid;
}

inline Kandelor::Simulation::GridValues Field(const Kandelor::Simulation::CalculationGrid& grid,
                                              const std::function<double(double, double)>& f) {
    Kandelor::Simulation::GridValues values{&grid, {}};
    for (int j = 0; j < grid.ny; ++j) {
        for (int i = 0; i < grid.nx; ++i) {
            values.values.push_back(f(grid.x0 + i * grid.dx, grid.y0 + j * grid.dy));
        }
    }
    return values;
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace AnalysisFixtures
