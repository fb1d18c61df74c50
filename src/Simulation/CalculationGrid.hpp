#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LightSources/PlanGeometry.hpp"

namespace Kandelor::Simulation {

// Points of one calculation, all planes together: the point files, the values and their drawing grow with them, and
// beyond this a run takes hours and gigabytes.
inline constexpr std::uint64_t kMaxCalculationPoints = 2'000'000;
// Nodes of one grid's bounding box: a grid of more is not laid at all (an L-shaped Zone leaves many of them out).
inline constexpr std::uint64_t kMaxGridNodes = 4 * kMaxCalculationPoints;

struct GridOptions {
    double workPlaneHeight = 0.75;
    double statisticsBorder = 0.5;
    double wallOffset = 0.05;
    double spacing = 0.0; // 0 or less: automatic
};

// Regular nodes over a polygon's bounding box; node (i, j) has index j*nx + i (rows of constant y).
struct CalculationGrid {
    double x0 = 0.0;
    double y0 = 0.0;
    double dx = 0.25;
    double dy = 0.25;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    double z = 0.0;
    bool borderDropped = false;
    std::uint64_t refusedNodes = 0; // the nodes it would have had, when more than kMaxGridNodes: it then has none
    std::vector<bool> calculationMask;
    std::vector<bool> statisticsMask;
};

// One named grid of sensors as the scene carries it.
struct CalculationPlane {
    std::string name;
    CalculationGrid grid;
    bool vertical = false;
    bool facesDown = false;
    double originX = 0.0;
    double originY = 0.0;
    double axisX = 1.0;
    double axisY = 0.0;
    double normalX = 0.0;
    double normalY = 1.0;
    // The Zone it belongs to, in the calling command's order; -1 when it belongs to none. A refusal for too many
    // points tells one Zone's planes from several Zones'.
    std::int32_t zone = -1;
};

double AutomaticSpacing(double width, double height);
CalculationGrid CalculationGridFor(const Polygon2D& polygon, double baseLevel, const GridOptions& options);

// The grid of a mesh on a surface itself: no work-plane height and no border, points kept wallOffset off the edges.
GridOptions SurfaceGridOptions(double wallOffset, double spacing);

std::uint64_t GridPointCount(const CalculationGrid& grid);
// The calculated points, in index order: the order of sensors and of every list of computed values.
std::vector<Point2D> GridPoints(const CalculationGrid& grid);
// One entry per calculated point: whether it counts in the statistics.
std::vector<bool> StatisticsMaskIndex(const CalculationGrid& grid);
// The calculated points that do not count in the statistics: those of the border band.
std::uint64_t GridPointsOutsideStatistics(const CalculationGrid& grid);

} // namespace Kandelor::Simulation
