#pragma once

#include <vector>

#include "Analysis/Isobands.hpp"
#include "Analysis/Isolines.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/GridStatistics.hpp"

namespace Kandelor::Simulation {

// The curve at distance `width` inside the outline, traced on a fine distance field.
std::vector<Isoline> BorderBandOutline(const Polygon2D& outline, double width);

// False-colour bands of a coarse grid, resampled on a fine grid (about 20000 cells) laid over the outline.
// `values` is the compact list: one value per calculation point.
std::vector<Isoband> ResampleGrid(const CalculationGrid& grid, const std::vector<double>& values,
                                  const Polygon2D& outline, const std::vector<double>& levels, double minimumSpacing);

// Value at a plan point: bilinear inside a cell whose four nodes were calculated, else the inverse-square-distance
// mean of the calculated nodes around it. `nodeValues` holds all nx * ny nodes.
double SampleGridValue(const CalculationGrid& grid, const std::vector<double>& nodeValues, Point2D p);

bool NodeInMask(const CalculationGrid& grid, int i, int j);
double NodeValueAt(const GridValues& values, int i, int j);

} // namespace Kandelor::Simulation
