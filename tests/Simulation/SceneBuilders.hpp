#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Simulation/SimulationRecords.hpp"

namespace SimulationTest {

namespace S = Kandelor::Simulation;

// A grid holding exactly the given, evenly spaced points (one row per point, all calculated and counted), at height z.
inline S::CalculationPlane PointRow(const std::string& name, const std::vector<double>& xs, double y, double z) {
    S::CalculationPlane plane;
    plane.name = name;
    S::CalculationGrid& g = plane.grid;
    g.x0 = xs.empty() ? 0.0 : xs.front();
    g.dx = xs.size() > 1 ? xs[1] - xs[0] : 1.0;
    g.nx = static_cast<std::int32_t>(xs.size());
    g.ny = 1;
    g.y0 = y;
    g.z = z;
    g.calculationMask.assign(xs.size(), true);
    g.statisticsMask.assign(xs.size(), true);
    return plane;
}

// A horizontal plane of n x n points `spacing` apart from (first, first), at height z, all calculated and counted.
inline S::CalculationPlane SquareGrid(const std::string& name, double first, double spacing, std::int32_t n, double z) {
    S::CalculationPlane plane;
    plane.name = name;
    plane.grid = {.x0 = first, .y0 = first, .dx = spacing, .dy = spacing, .nx = n, .ny = n, .z = z};
    plane.grid.calculationMask.assign(static_cast<std::size_t>(n * n), true);
    plane.grid.statisticsMask.assign(static_cast<std::size_t>(n * n), true);
    return plane;
}

// An isotropic source of the given intensity, a sphere 5 cm across, hanging at (x, y, z).
inline S::Luminaire IsotropicSource(const std::string& name, double candela, double x, double y, double z) {
    S::Luminaire lum;
    lum.name = name;
    lum.settings.maintenanceFactor = 1.0;
    lum.x = x;
    lum.y = y;
    lum.z = z;
    lum.photometry.verticalAngles = {0.0, 90.0, 180.0};
    lum.photometry.horizontalAngles = {0.0};
    lum.photometry.candela = {{candela, candela, candela}};
    lum.photometry.width = -0.05;
    lum.photometry.length = -0.05;
    lum.photometry.height = -0.05;
    return lum;
}

// A horizontal square at height z, centred on the origin, of the given material.
inline S::ScenePolygon Floor(std::int32_t material, double half, double z) {
    return {material, {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}}, false};
}

// A closed box room (floor, ceiling and four walls facing inwards) of one material.
inline std::vector<S::ScenePolygon> Room(std::int32_t material, double w, double d, double h) {
    return {
        {material, {{0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0}}, false},
        {material, {{0, 0, h}, {0, d, h}, {w, d, h}, {w, 0, h}}, false},
        {material, {{0, 0, 0}, {0, 0, h}, {w, 0, h}, {w, 0, 0}}, false},
        {material, {{w, 0, 0}, {w, 0, h}, {w, d, h}, {w, d, 0}}, false},
        {material, {{w, d, 0}, {w, d, h}, {0, d, h}, {0, d, 0}}, false},
        {material, {{0, d, 0}, {0, d, h}, {0, 0, h}, {0, 0, 0}}, false},
    };
}

} // namespace SimulationTest
