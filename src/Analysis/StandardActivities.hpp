#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Simulation/GridStatistics.hpp"

namespace Kandelor::Simulation {

struct ZoneTask;

// One row of the NBR ISO/CIE 8995-1 table of requirements for interiors, tasks and activities.
struct StandardActivity {
    const char* sectionId = "";
    std::int32_t tableNumber = 0;
    const char* category = "";
    const char* task = "";
    double requiredEm = 0.0;
    double requiredU0 = 0.7;
    std::int32_t ugrLimit = 0; // 0: no limit
    std::int32_t requiredRa = 0;
    const char* note = "";
};

struct StandardCategory {
    std::int32_t number = 0;
    const char* name = "";
};

struct LegacyActivityKey {
    const char* key = "";
    const char* sectionId = "";
};

// Edition named as reference with the results; the checks are the same for both.
enum class ReferenceStandard : std::int32_t { Nbr = 0, Iso = 1 };

struct ComplianceResult {
    bool hasRequirement = false;
    bool emMet = false;
    bool u0Met = false;
};

const std::vector<StandardActivity>& StandardActivityTable();
const std::vector<StandardCategory>& StandardCategories();
const std::vector<LegacyActivityKey>& LegacyActivityKeys();

// The row id of a legacy key; any other key comes back unchanged.
std::string SectionForActivityKey(const std::string& key);
// The row of a row id or legacy key; null when there is none. Rows live as long as the module.
const StandardActivity* FindStandardActivity(const std::string& key);

ComplianceResult CheckCompliance(const GridStatistics& statistics, const ZoneTask& task);

const char* ReferenceStandardName(ReferenceStandard standard);
const char* ReferenceStandardName(std::int32_t standard);

} // namespace Kandelor::Simulation
