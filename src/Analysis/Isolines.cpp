#include "Analysis/Isolines.hpp"

#include "Analysis/GridCells.hpp"

#include <cmath>

namespace Kandelor::Simulation {

namespace {

double NodeValue(const GridValues& values, int i, int j) {
    return values.values[static_cast<std::size_t>(i) + static_cast<std::size_t>(values.grid->nx) * j];
}

} // namespace

int MarchingSquaresCase(double c0, double c1, double c2, double c3, double level, int edges[4]) {
    const int index = (c0 >= level ? 1 : 0) + (c1 >= level ? 2 : 0) + (c2 >= level ? 4 : 0) + (c3 >= level ? 8 : 0);
    auto one = [&](int a, int b) {
        edges[0] = a;
        edges[1] = b;
        return 1;
    };
    auto two = [&](int a, int b, int c, int d) {
        edges[0] = a;
        edges[1] = b;
        edges[2] = c;
        edges[3] = d;
        return 2;
    };
    switch (index) {
    case 1:
    case 14:
        return one(3, 0);
    case 2:
    case 13:
        return one(0, 1);
    case 3:
    case 12:
        return one(3, 1);
    case 4:
    case 11:
        return one(1, 2);
    case 6:
    case 9:
        return one(0, 2);
    case 7:
    case 8:
        return one(3, 2);
    case 5:
    case 10: {
        // Saddle: when the centre is at or above the level the two high corners stay connected.
        const bool centreHigh = (c0 + c1 + c2 + c3) * 0.25 >= level;
        if ((index == 5) == centreHigh) {
            return two(3, 2, 0, 1);
        }
        return two(3, 0, 1, 2);
    }
    default:
        return 0;
    }
}

std::int64_t EdgeKey(const CalculationGrid& grid, int i, int j, int edge) {
    const int startI = i + kCornerDi[kEdgeStart[edge]];
    const int startJ = j + kCornerDj[kEdgeStart[edge]];
    const std::int32_t node = startI + grid.nx * startJ;
    const bool alongY = edge == 1 || edge == 3;
    return 2 * static_cast<std::int64_t>(node) + (alongY ? 1 : 0);
}

void InterpolateEdge(const GridValues& values, int i, int j, int edge, double level, IsolineTrace& trace) {
    const CalculationGrid& grid = *values.grid;
    const std::int64_t key = EdgeKey(grid, i, j, edge);
    if (trace.points.count(key) != 0) {
        return;
    }
    const int ia = i + kCornerDi[kEdgeStart[edge]];
    const int ja = j + kCornerDj[kEdgeStart[edge]];
    const int ib = i + kCornerDi[kEdgeEnd[edge]];
    const int jb = j + kCornerDj[kEdgeEnd[edge]];
    const double va = NodeValue(values, ia, ja);
    const double vb = NodeValue(values, ib, jb);
    const double t = vb != va ? (level - va) / (vb - va) : 0.5;
    const Point2D a{grid.x0 + ia * grid.dx, grid.y0 + ja * grid.dy};
    const Point2D b{grid.x0 + ib * grid.dx, grid.y0 + jb * grid.dy};
    trace.points.emplace(key, Point2D{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
}

void TraceCellSegments(const GridValues& values, double level, IsolineTrace& trace) {
    const CalculationGrid& grid = *values.grid;
    for (int j = 0; j + 1 < grid.ny; ++j) {
        for (int i = 0; i + 1 < grid.nx; ++i) {
            double c[4];
            bool missing = false;
            for (int k = 0; k < 4; ++k) {
                c[k] = NodeValue(values, i + kCornerDi[k], j + kCornerDj[k]);
                missing = missing || std::isnan(c[k]);
            }
            if (missing) {
                continue;
            }
            int edges[4];
            const int segments = MarchingSquaresCase(c[0], c[1], c[2], c[3], level, edges);
            for (int s = 0; s < segments; ++s) {
                const int a = edges[2 * s];
                const int b = edges[2 * s + 1];
                InterpolateEdge(values, i, j, a, level, trace);
                InterpolateEdge(values, i, j, b, level, trace);
                const std::int64_t keyA = EdgeKey(grid, i, j, a);
                const std::int64_t keyB = EdgeKey(grid, i, j, b);
                trace.adjacency.emplace(keyA, std::make_pair(keyB, trace.segmentCount));
                trace.adjacency.emplace(keyB, std::make_pair(keyA, trace.segmentCount));
                ++trace.segmentCount;
            }
        }
    }
}

std::vector<Isoline> ChainSegments(const IsolineTrace& trace, double level) {
    std::vector<Isoline> lines;
    std::vector<bool> used(static_cast<std::size_t>(trace.segmentCount), false);

    auto walk = [&](std::int64_t start) {
        Isoline line;
        line.level = level;
        line.points.push_back(trace.points.at(start));
        std::int64_t current = start;
        while (true) {
            bool moved = false;
            const auto range = trace.adjacency.equal_range(current);
            for (auto it = range.first; it != range.second; ++it) {
                const auto [other, segment] = it->second;
                if (!used[static_cast<std::size_t>(segment)]) {
                    used[static_cast<std::size_t>(segment)] = true;
                    current = other;
                    line.points.push_back(trace.points.at(other));
                    moved = true;
                    break;
                }
            }
            if (!moved) {
                break;
            }
        }
        line.closed = current == start && line.points.size() > 2;
        lines.push_back(std::move(line));
    };

    for (const auto& [key, point] : trace.points) {
        if (trace.adjacency.count(key) == 1) {
            const auto segment = trace.adjacency.find(key)->second.second;
            if (!used[static_cast<std::size_t>(segment)]) {
                walk(key);
            }
        }
    }
    for (const auto& [key, entry] : trace.adjacency) {
        if (!used[static_cast<std::size_t>(entry.second)]) {
            walk(key);
        }
    }
    return lines;
}

std::vector<Isoline> ComputeIsolines(const GridValues& values, const std::vector<double>& levels) {
    std::vector<Isoline> result;
    if (values.grid == nullptr || values.grid->nx < 2 || values.grid->ny < 2 || levels.empty()) {
        return result;
    }
    const std::size_t nodes = static_cast<std::size_t>(values.grid->nx) * static_cast<std::size_t>(values.grid->ny);
    if (values.values.size() < nodes) {
        return result;
    }
    for (const double level : levels) {
        IsolineTrace trace;
        TraceCellSegments(values, level, trace);
        std::vector<Isoline> lines = ChainSegments(trace, level);
        result.insert(result.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    return result;
}

} // namespace Kandelor::Simulation
