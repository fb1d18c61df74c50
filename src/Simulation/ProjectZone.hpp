#pragma once
// One Zone of the project as the calculation and the result drawing read it.

#include "Simulation/PlanGeometry.hpp"

#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>

namespace Kandelor::Archicad {

struct ProjectZone {
    API_Guid guid;
    GS::UniString name;      // the number text when the name is empty
    std::int16_t storey = 0; // storey whose elements the Zone's results become
    double floorLevel = 0.0; // absolute: storey elevation plus the Zone's base offset
    double height = 0.0;
    Simulation::Polygon2D outline;                         // plan metres; holes after the outer ring
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0; // box of the outer ring
};

} // namespace Kandelor::Archicad
