#pragma once
// Luminaire types of a schedule: grouping by photometry and identity, letter codes, and what lies over each Zone.

#include "LibraryParts/PlanSymbolReader.hpp"
#include "LightSources/PlanGeometry.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <cstdint>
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
    double flux = 0.0;      // lm; linear types per metre; negative when it cannot be computed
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
    double totalFlux = 0.0; // rows whose flux cannot be computed left out
    double totalPower = 0.0;
    bool powerMissing = false;
    bool fluxMissing = false; // some row's flux cannot be computed
};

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
bool FluxKnown(const ScheduleRow& row);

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
