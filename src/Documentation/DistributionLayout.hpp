#pragma once
// Where a grid of copies of one luminaire goes in a zone, and how much light it gives on the zone's task area: the
// zone in its own frame (x along its longest wall), equal cells with a luminaire at each centre, an estimate of
// direct light from the photometry plus the reflections of an empty box room, and the search for the smallest grid
// that reaches a requested illuminance. Plain records in, plain records out; lengths in metres.

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/GridStatistics.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace Kandelor::Commands {

struct DistributionRoom {
    Simulation::Polygon2D outline; // in the zone frame, lower-left of the outer ring's box at the origin
    double length = 0.0;           // along the local x axis (the longest wall)
    double width = 0.0;
    double ceilingHeight = 2.7;
    double workPlaneHeight = 0.75;
    double taskBorder = 0.5;
    double ceilingReflectance = 0.7;
    double wallReflectance = 0.5;
    double floorReflectance = 0.2;
};

struct LayoutEstimate {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<Simulation::Point2D> positions; // zone frame, inside the zone, row by row
    double spacingX = 0.0;
    double spacingY = 0.0;
    Simulation::GridStatistics statistics; // over the task area; mean is Em
    bool meetsRequest = false;
};

struct GridCandidate {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t count = 0;
    double aspect = 0.0; // |ln(cell length / cell width)|
};

struct ZoneOrientationResult {
    DistributionRoom room;
    double angle = 0.0;         // radians, direction of the longest wall
    Simulation::Point2D origin; // plan point of the local origin
};

// Grids of more cells than this per direction are not considered.
inline constexpr std::int32_t kMaxGridCells = 60;

ZoneOrientationResult ZoneOrientation(const Simulation::Polygon2D& planOutline);
Simulation::Point2D RotatePoint(Simulation::Point2D vector, double angle);
Simulation::Point2D LayoutToPlan(Simulation::Point2D local, double angle, Simulation::Point2D origin);
std::vector<Simulation::Point2D> LayoutPositions(const DistributionRoom& room, std::int32_t columns, std::int32_t rows);
Simulation::CalculationGrid EstimateGrid(const DistributionRoom& room);
// The model is in the zone frame: z from the zone floor, rotation relative to the zone.
LayoutEstimate EvaluateLayout(const Simulation::Luminaire& model, const DistributionRoom& room,
                              const Simulation::CalculationGrid& grid, std::int32_t columns, std::int32_t rows);
LayoutEstimate EstimateLayout(const Simulation::Luminaire& model, const DistributionRoom& room, std::int32_t columns,
                              std::int32_t rows);
// The candidate grids of a search, sorted by count and then by aspect. When no grid fits (a room much longer than
// wide, or a count limit below every grid), the list is empty.
std::vector<GridCandidate> ListGridCandidates(const DistributionRoom& room, std::int32_t maxCount);
// The smallest grid (by count, then squarest cells) whose rounded Em reaches the target and, when required > 0,
// whose U0 rounded to two decimals reaches it; else the grid of greatest Em (meetsRequest false). An estimate with
// no columns when nothing fits.
LayoutEstimate CandidateGrids(const Simulation::Luminaire& model, const DistributionRoom& room, double targetLux,
                              double requiredUniformity, std::int32_t maxCount);

// How a long search reports and stops: progress gets the fraction done; a cancel is asked before each grid.
struct SearchControl {
    std::function<bool()> cancelled;
    std::function<void(double)> progress;
};

struct GridSearch {
    LayoutEstimate chosen; // as CandidateGrids
    LayoutEstimate emOnly; // the first grid that meets the illuminance alone (the chosen one when none does)
    bool cancelled = false;
};

// CandidateGrids and its illuminance-only answer in one pass over the candidates. Grids are evaluated with the
// direct light of one copy tabulated over its offset, which agrees with EvaluateLayout to a fraction of a percent.
GridSearch SearchGrids(const Simulation::Luminaire& model, const DistributionRoom& room, double targetLux,
                       double requiredUniformity, std::int32_t maxCount, const SearchControl& control);

// Parts of the estimate, exposed for checking: direct illuminance at points from copies of the model at positions
// (sum of I cos(gamma) / d^2 over copies above the point), and the reflected part of the empty box room.
std::vector<double> DirectIlluminance(const Simulation::Luminaire& model,
                                      const std::vector<Simulation::Point2D>& positions,
                                      const std::vector<Simulation::SensorPoint>& points);

} // namespace Kandelor::Commands
