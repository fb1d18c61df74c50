#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Analysis/StandardActivities.hpp"

namespace Kandelor::Simulation {

// The activity chosen for one Zone; the required values start from the table row and may then be edited.
struct ZoneTask {
    std::string activity; // row id or legacy key; empty: the Zone is not verified
    double requiredEm = 0.0;
    double requiredU0 = 0.7;
    std::int32_t screenClass = -1; // -1 automatic, 0 none, 1 classes I and II, 3 class III
};

// One Zone as the zone requirement dialog edits it.
struct ZoneTaskEntry {
    std::string zoneName;
    ZoneTask task;
    bool suggestedByName = false;
};

// Zone key (GUID text) to task, ordered byte-wise.
using ZoneTaskMap = std::map<std::string, ZoneTask>;

ZoneTask MakeZoneTask(const std::string& key);

// Reads the whole text as one finite double ('.' decimal point); `value` receives what was converted in any case.
bool ParseStrictNumber(const std::string& text, double& value);
// Shortest text that reads back to the same double.
std::string FormatTaskNumber(double value);

std::string WriteZoneTasksText(const ZoneTaskMap& tasks, ReferenceStandard standard);
// False when the block itself cannot be read (unknown header or edition line): the map is then empty and the
// edition NBR. A malformed Zone line is skipped and described in `skipped` (when given); the others are kept.
// `standard` may be null.
bool ReadZoneTasksText(const std::string& text, ZoneTaskMap& tasks, ReferenceStandard* standard,
                       std::vector<std::string>* skipped = nullptr);

} // namespace Kandelor::Simulation
