#pragma once

#include <string>
#include <vector>

#include "Analysis/ZoneTasks.hpp"
#include "api/Errors.hpp"

namespace Kandelor::Archicad {

// Name of the project's module data that holds the zone tasks text.
inline constexpr const char* kZoneTasksModuleName = "KandelorZoneTasks";
// Where a stored block that could not be read is kept whole.
inline constexpr const char* kZoneTasksKeptModuleName = "KandelorZoneTasksIlegiveis";

// The zone tasks stored in the project. Never fails: what cannot be read gives an empty map and the NBR edition.
// `standard` may be null. `lines` (may be null) receives a line for every stored Zone line that was skipped, and
// one when the stored block itself could not be read.
Simulation::ZoneTaskMap LoadZoneTasks(Simulation::ReferenceStandard* standard,
                                      std::vector<std::string>* lines = nullptr);

// Writes the map and the edition as the project's zone tasks, replacing the stored block. A stored text that cannot
// be read is first kept whole under kZoneTasksKeptModuleName, or that name followed by 2, 3... when it already keeps
// another text (`lines`, may be null, then receives one line to report); APIERR_READONLY when no name is free. A block
// the host could not hand over is never replaced: its error is returned. APIERR_MEMFULL when the data handle cannot be
// allocated; otherwise the host's result.
GSErrCode SaveZoneTasks(const Simulation::ZoneTaskMap& tasks, Simulation::ReferenceStandard standard,
                        std::vector<std::string>* lines = nullptr);

} // namespace Kandelor::Archicad
