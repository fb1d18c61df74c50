#pragma once

#include <string>
#include <vector>

#include "Analysis/ZoneTasks.hpp"
#include "api/Errors.hpp"

namespace Kandelor::Archicad {

// Name of the project's module data that holds the zone tasks text.
inline constexpr const char* kZoneTasksModuleName = "KandelorZoneTasks";

// The zone tasks stored in the project. Never fails: what cannot be read gives an empty map and the NBR edition.
// `standard` may be null. `lines` (may be null) receives a line for every stored Zone line that was skipped, and
// one when the stored block itself could not be read (it is then kept: SaveZoneTasks will not replace it).
Simulation::ZoneTaskMap LoadZoneTasks(Simulation::ReferenceStandard* standard,
                                      std::vector<std::string>* lines = nullptr);

// Writes the map and the edition as the project's zone tasks, replacing the stored block. A stored block that
// cannot be read is never replaced and nothing is written: the result is then APIERR_READONLY for a text that
// cannot be read, or the host's error when the block itself could not be fetched. APIERR_MEMFULL when
// the data handle cannot be allocated; otherwise the host's result.
GSErrCode SaveZoneTasks(const Simulation::ZoneTaskMap& tasks, Simulation::ReferenceStandard standard);

} // namespace Kandelor::Archicad
