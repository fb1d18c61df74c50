#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/GridStatistics.hpp"

namespace Kandelor::Simulation {

// One polyline of one level; a closed one repeats its first point at the end.
struct Isoline {
    double level = 0.0;
    std::vector<Point2D> points;
    bool closed = false;
};

// Working state of one level: crossing points by edge key, and segments by the edge keys of their ends.
struct IsolineTrace {
    std::map<std::int64_t, Point2D> points;
    std::multimap<std::int64_t, std::pair<std::int64_t, std::int32_t>> adjacency;
    std::int32_t segmentCount = 0;
};

// Isolines of every level, level after level; within a level the open ones first, then the closed ones.
std::vector<Isoline> ComputeIsolines(const GridValues& values, const std::vector<double>& levels);

// Segments of one cell (corners counter-clockwise from (i, j)) as edge pairs; returns 0, 1 or 2.
int MarchingSquaresCase(double c0, double c1, double c2, double c3, double level, int edges[4]);

// Key shared by the two cells of an edge of cell (i, j).
std::int64_t EdgeKey(const CalculationGrid& grid, int i, int j, int edge);

void InterpolateEdge(const GridValues& values, int i, int j, int edge, double level, IsolineTrace& trace);
void TraceCellSegments(const GridValues& values, double level, IsolineTrace& trace);
std::vector<Isoline> ChainSegments(const IsolineTrace& trace, double level);

} // namespace Kandelor::Simulation
