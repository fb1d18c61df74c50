#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Analysis/ZoneTasks.hpp"
#include "Simulation/GridStatistics.hpp"

namespace Kandelor::Simulation {

// What is known of one Zone for its check against its activity.
struct ZoneVerification {
    ZoneTask task;
    GridStatistics taskArea;
    GridStatistics surroundings; // count 0: no surroundings band
    bool ugrComputed = false;
    double ugr = 0.0;
    std::int32_t ugrLimit = 0; // 0: no limit
    std::int32_t luminaireCount = 0;
    std::int32_t raKnownCount = 0;
    double minimumRa = 0.0;
    std::int32_t luminanceKnownCount = 0;
    double maximumLuminance = 0.0;    // cd/m2
    double ceilingReflectance = -1.0; // negative: unknown
    double wallReflectance = -1.0;
    double floorReflectance = -1.0;
    double maintenanceFactor = 0.0; // 0 or less: unknown
};

struct RequirementRow {
    std::string label;
    std::string achieved;
    std::string required;
    bool hasData = true; // false: shown without a verdict and never counted
    bool met = false;
    std::int32_t group = 0; // 0 requirement of the activity, 1 recommendation
    // Without data this requirement still keeps the Zone from reading as met (a glare limit whose UGR is unknown).
    bool missingDataFails = false;
};

std::vector<RequirementRow> BuildRequirementRows(const ZoneVerification& verification);
void AppendRequirementRow(std::vector<RequirementRow>& rows, const std::string& label, const std::string& achieved,
                          const std::string& required, bool met, std::int32_t group, bool hasData);
void AppendRangeRequirementRow(std::vector<RequirementRow>& rows, const std::string& label, double value,
                               double minimum, double maximum);

// Halves away from zero.
double RoundToDecimals(double value, int decimals);
// The achieved value rounded as displayed, against the requirement less 1e-9.
bool MeetsRequirement(double achieved, double required, int decimals);
// Fixed notation with a decimal comma; "-0" becomes "0".
std::string FormatRequirementNumber(double value, int decimals);
// False when a requirement is unmet, or when one that must be known (`missingDataFails`) has no data.
bool AllRequirementsMet(const std::vector<RequirementRow>& rows);

std::int32_t EffectiveScreenClass(const ZoneTask& task);
double ScreenLuminanceLimit(std::int32_t screenClass);
double SurroundingIlluminance(double requiredEm);
std::set<std::string> WordsOfText(const std::string& text);

} // namespace Kandelor::Simulation
