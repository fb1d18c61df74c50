#pragma once
// Luminaire types of a schedule: grouping by photometry and identity, letter codes, and what lies over each Zone.

#include "LibraryParts/PlanSymbolReader.hpp"
#include "LightSources/PlanGeometry.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

double ShoelaceArea(const std::vector<Point2D>& ring); // positive counter-clockwise
double PolygonAreaWithHoles(const Polygon2D& polygon);

} // namespace Kandelor::Simulation

namespace Kandelor::Commands {

struct ScheduleRow {
    std::string code;
    std::string model;
    std::string manufacturer;
    std::string lamp;
    std::int32_t count = 0; // linear types: distinct linear elements
    double flux = 0.0;      // lm; linear types per metre; negative when it cannot be computed or the calculation
                            // refuses the light
    double power = 0.0;     // W; linear types per metre
    double maintenanceFactor = 0.0;
    bool maintenanceFactorDiffers = false;
    double totalFlux = 0.0;
    double totalPower = 0.0;
    bool dimmed = false;
    bool linear = false;
    double metres = 0.0;
};

struct ScheduleGrouping {
    std::vector<ScheduleRow> rows;
    std::vector<std::int32_t> rowOfLuminaire;
    std::int32_t pointCount = 0;
    double totalFlux = 0.0;  // the rows whose flux total the schedule shows (FluxCounted)
    double totalPower = 0.0; // the rows whose power total the schedule shows (PowerCounted)
    bool powerMissing = false;
    bool fluxMissing = false;      // some row is left out of the flux totals
    std::int32_t fluxLeftOut = 0;  // luminaires (a strip counts once) of the rows left out of the flux totals
    std::int32_t powerLeftOut = 0; // and of the power totals
};

// Widths (paper mm) of the schedule's number columns. They decide what its totals and the rooms' densities sum: a
// row's value its column cannot show reads "-" there and stays out of them.
inline constexpr double kScheduleQuantityWidth = 12.0;
inline constexpr double kScheduleFluxWidth = 19.0;
inline constexpr double kSchedulePowerWidth = 21.0;
inline constexpr double kScheduleEfficacyWidth = 23.0;
inline constexpr double kScheduleMaintenanceFactorWidth = 12.0;
inline constexpr double kScheduleTotalFluxWidth = 25.0;
inline constexpr double kScheduleTotalPowerWidth = 29.0;

// The text of a number in a schedule cell of a column `width` mm wide (FormatFixedComma and the suffix); none when
// the value is not finite, its text holds more than 15 digits (all a double carries: more would print noise) or it
// is wider than the column.
std::optional<std::string> ScheduleNumber(double value, int decimals, double width, const std::string& suffix = {});
// ScheduleNumber, or "-".
std::string ScheduleCell(double value, int decimals, double width, const std::string& suffix = {});
// A length of strip in metres with 2 decimals and its unit (" m"), or "-" when the column cannot show it.
std::string ScheduleMetresCell(double metres, double width);

struct ZoneLuminaireTally {
    double area = 0.0;
    std::vector<std::int32_t> counts;
    std::vector<double> metres;
    std::int32_t count = 0;
    double flux = 0.0;
    double power = 0.0;
};

std::string ScheduleTypeCode(std::int32_t index);
std::string JoinWithCommas(const std::vector<std::string>& texts);
double ScheduleRowEfficacy(const ScheduleRow& row);
// The flux could be computed and the calculation takes the light (no negative light, within its bound).
bool FluxKnown(const ScheduleRow& row);
// Its flux and power cells show a number; its total cells do too, and so the row counts in the totals and in the
// rooms' flux and power.
bool FluxShown(const ScheduleRow& row);
bool PowerShown(const ScheduleRow& row);
bool FluxCounted(const ScheduleRow& row);
bool PowerCounted(const ScheduleRow& row);
// One line per value of a row given but too wide for its column, read "-" (the flux the calculation refuses and the
// maintenance factor are named where the luminaires are read): flux and power, and with `totals` also the quantity,
// the efficacy and the totals.
std::vector<std::string> UnshownValueLines(const ScheduleRow& row, bool totals);
std::vector<std::string> UnshownValueLines(const ScheduleGrouping& grouping, bool totals);

ScheduleGrouping GroupScheduleRows(const std::vector<Simulation::Luminaire>& luminaires);
std::vector<Archicad::PlanSymbolDrawing> CopySymbolIntoSchedule(const std::vector<Simulation::Luminaire>& luminaires,
                                                                const ScheduleGrouping& grouping,
                                                                std::vector<std::string>& messages);

// The luminaires whose photometric centre lies over the outline between the two heights. A luminaire already
// counted in an earlier Zone (its flag in `taken`, which may be empty) is left out and its flag is set otherwise.
ZoneLuminaireTally AssignLuminairesToZones(const Simulation::Polygon2D& outline, double lowest, double highest,
                                           const ScheduleGrouping& grouping,
                                           const std::vector<Simulation::Luminaire>& luminaires,
                                           std::vector<bool>* taken = nullptr, std::int32_t* alreadyCounted = nullptr);

} // namespace Kandelor::Commands
