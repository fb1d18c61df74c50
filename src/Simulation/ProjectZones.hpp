#pragma once
// The project's Zones as the calculation reads them: outline with holes, storey, floor level and height.

#include "Simulation/PlanGeometry.hpp"
#include "Simulation/ProjectZone.hpp"

#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// True when the Zone was read with an outer ring of at least 3 points; zone is filled as far as it got.
bool ReadZone(const API_Guid& guid, ProjectZone& zone);
// Every readable Zone of the project, in the host's list order.
std::vector<ProjectZone> ReadAllZones();
// The selected Zones, else every Zone of the current storey; rejected Zones are named in the log.
std::vector<ProjectZone> ZonesForCalculation(std::vector<std::string>& log);
// A selected section element of a Zone counts as that Zone.
std::vector<API_Guid> SelectedZoneGuids();

} // namespace Kandelor::Archicad
