#include "Simulation/CalculationGrid.hpp"

#include "LightSources/OutlineIndex.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Simulation {

namespace {

// Spans at or below this (metres) are degenerate: the wall margin is dropped on that axis.
constexpr double kDegenerateSpan = 1e-9;
// Keeps an exact multiple of the spacing from gaining an extra interval through rounding.
constexpr double kIntervalSlack = 1e-9;
// Nodes lying exactly at the wall offset or the border width (up to rounding) still count.
constexpr double kDistanceSlack = 1e-9;

struct Axis {
    double start = 0.0;
    double step = 0.0;
    std::int32_t nodes = 0;
};

Axis LayAxis(double minimum, double extent, double margin, double spacing) {
    double span = extent - 2.0 * margin;
    double start = minimum + margin;
    if (span <= kDegenerateSpan) {
        span = extent;
        start = minimum;
    }
    // Clamped before the conversion so that an absurd spacing cannot overflow the node count.
    const double intervals = std::clamp(std::ceil(span / spacing - kIntervalSlack), 1.0, 1.0e9);
    const auto n = static_cast<std::int32_t>(intervals);
    return {start, span > 0.0 ? span / n : spacing, n + 1};
}

} // namespace

double AutomaticSpacing(double width, double height) {
    const double area = std::max(width, 0.0) * std::max(height, 0.0);
    if (!(area > 0.0))
        return 0.1;
    const double s = std::sqrt(area / 4000.0);
    if (s > 0.5)
        return 0.5;
    if (s < 0.1)
        return 0.1;
    return s;
}

GridOptions SurfaceGridOptions(double wallOffset, double spacing) {
    return GridOptions{.workPlaneHeight = 0.0, .statisticsBorder = 0.0, .wallOffset = wallOffset, .spacing = spacing};
}

CalculationGrid CalculationGridFor(const Polygon2D& polygon, double baseLevel, const GridOptions& options) {
    CalculationGrid grid;
    grid.z = baseLevel + options.workPlaneHeight;
    if (polygon.outer.size() < 3)
        return grid;

    double minX = polygon.outer[0].x, maxX = minX;
    double minY = polygon.outer[0].y, maxY = minY;
    for (const Point2D& p : polygon.outer) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double spacing = options.spacing > 0.0 ? options.spacing : AutomaticSpacing(width, height);
    const double margin = std::max(options.wallOffset, 0.0);

    const Axis ax = LayAxis(minX, width, margin, spacing);
    const Axis ay = LayAxis(minY, height, margin, spacing);
    // Checked before the masks exist: a Zone kilometres across would take minutes and gigabytes to lay.
    if (const std::uint64_t nodes = static_cast<std::uint64_t>(ax.nodes) * static_cast<std::uint64_t>(ay.nodes);
        nodes > kMaxGridNodes) {
        grid.refusedNodes = nodes;
        return grid;
    }
    grid.x0 = ax.start;
    grid.dx = ax.step;
    grid.nx = ax.nodes;
    grid.y0 = ay.start;
    grid.dy = ay.step;
    grid.ny = ay.nodes;

    const std::size_t count = static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny);
    grid.calculationMask.assign(count, false);
    grid.statisticsMask.assign(count, false);

    // The outline's edges indexed once: each node's tests then visit the few edges near it, and one walk of a row's
    // edges decides the crossing test of the whole row. An outline of many vertices would otherwise cost nodes times
    // vertices.
    const OutlineIndex index = OutlineIndexFor(polygon);
    auto insideRow = [&grid, &index](std::int32_t j) {
        const double y = grid.y0 + j * grid.dy;
        std::vector<bool> inside = RowInsideByCrossings(index, y, grid.x0, grid.dx, grid.nx);
        for (std::int32_t i = 0; i < grid.nx; ++i)
            if (!inside[static_cast<std::size_t>(i)] && OnOutlineEdge(index, {grid.x0 + i * grid.dx, y}))
                inside[static_cast<std::size_t>(i)] = true;
        return inside;
    };

    double reach = std::max(options.wallOffset, options.statisticsBorder);
    if (!(reach >= 0.0) || std::isnan(options.wallOffset) || std::isnan(options.statisticsBorder))
        reach = std::numeric_limits<double>::infinity();
    bool anyCalculated = false;
    bool anyStatistics = false;
    for (std::int32_t j = 0; j < grid.ny; ++j) {
        const std::vector<bool> inside = insideRow(j);
        for (std::int32_t i = 0; i < grid.nx; ++i) {
            const Point2D p{grid.x0 + i * grid.dx, grid.y0 + j * grid.dy};
            if (!inside[static_cast<std::size_t>(i)])
                continue;
            // Only compared with the offset and the border: farther edges need not be walked.
            const double d = DistanceToOutlineWithin(index, p, reach);
            const std::size_t k = static_cast<std::size_t>(j) * grid.nx + i;
            if (d >= options.wallOffset - kDistanceSlack) {
                grid.calculationMask[k] = true;
                anyCalculated = true;
                if (d >= options.statisticsBorder - kDistanceSlack) {
                    grid.statisticsMask[k] = true;
                    anyStatistics = true;
                }
            }
        }
    }

    // A zone narrower than twice the wall offset would get no point at all: calculate what lies inside.
    if (!anyCalculated) {
        for (std::int32_t j = 0; j < grid.ny; ++j) {
            const std::vector<bool> inside = insideRow(j);
            for (std::int32_t i = 0; i < grid.nx; ++i) {
                if (inside[static_cast<std::size_t>(i)])
                    grid.calculationMask[static_cast<std::size_t>(j) * grid.nx + i] = true;
            }
        }
    }

    // A zone too narrow for the border band keeps all its points in the statistics.
    if (!anyStatistics && options.statisticsBorder > 0.0) {
        grid.statisticsMask = grid.calculationMask;
        grid.borderDropped = true;
    }
    return grid;
}

std::uint64_t GridPointCount(const CalculationGrid& grid) {
    return static_cast<std::uint64_t>(std::count(grid.calculationMask.begin(), grid.calculationMask.end(), true));
}

std::vector<Point2D> GridPoints(const CalculationGrid& grid) {
    std::vector<Point2D> points;
    points.reserve(GridPointCount(grid));
    const std::size_t count = grid.calculationMask.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (!grid.calculationMask[k] || grid.nx <= 0)
            continue;
        const auto i = static_cast<std::int32_t>(k % static_cast<std::size_t>(grid.nx));
        const auto j = static_cast<std::int32_t>(k / static_cast<std::size_t>(grid.nx));
        points.push_back({grid.x0 + i * grid.dx, grid.y0 + j * grid.dy});
    }
    return points;
}

std::vector<bool> StatisticsMaskIndex(const CalculationGrid& grid) {
    std::vector<bool> index;
    const std::size_t count = grid.calculationMask.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (grid.calculationMask[k])
            index.push_back(k < grid.statisticsMask.size() && grid.statisticsMask[k]);
    }
    return index;
}

std::uint64_t GridPointsOutsideStatistics(const CalculationGrid& grid) {
    const std::vector<bool> index = StatisticsMaskIndex(grid);
    return static_cast<std::uint64_t>(std::count(index.begin(), index.end(), false));
}

} // namespace Kandelor::Simulation
