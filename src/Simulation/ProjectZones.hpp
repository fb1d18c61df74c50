#pragma once
// The project's Zones as the calculation reads them: outline with holes, storey, floor level and height.

#include "LightSources/PlanGeometry.hpp"

#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct ProjectZone {
    API_Guid guid;
    GS::UniString name; // the number text when the name is empty
    std::int16_t storey = 0;
    double floorLevel = 0.0; // storey elevation plus the Zone's base offset, metres
    double height = 0.0;
    Simulation::Polygon2D outline; // outer ring, then holes; no ring repeats its first point
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// True when the Zone was read with an outer ring of at least 3 points; zone is filled as far as it got.
bool ReadZone(const API_Guid& guid, ProjectZone& zone);
// Every readable Zone of the project, in the host's list order.
std::vector<ProjectZone> ReadAllZones();
// The selected Zones, else every Zone of the current storey; rejected Zones are named in the log.
std::vector<ProjectZone> ZonesForCalculation(std::vector<std::string>& log);
// A selected section element of a Zone counts as that Zone.
std::vector<API_Guid> SelectedZoneGuids();

} // namespace Kandelor::Archicad
