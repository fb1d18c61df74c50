#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "Simulation/GridStatistics.hpp"
#include "Simulation/PlanGeometry.hpp"

namespace Kandelor::Simulation {

// One band of values between two consecutive levels, as polygons with holes.
// Outer rings counter-clockwise, holes clockwise; rings open (first point not repeated).
struct Isoband {
    std::uint64_t band = 0;
    double lower = 0.0; // -infinity for band 0
    double upper = 0.0; // +infinity for the last band
    std::vector<Polygon2D> polygons;
};

// Directed edge (from vertex, to vertex) to its count; only band boundaries survive cancellation.
using BandEdgeTable = std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t>;

// Working state of one call: vertices shared by all cells and bands, one edge table per band.
struct IsobandContext {
    const GridValues* values = nullptr;
    const std::vector<double>* levels = nullptr;
    // (level index or -1, node index or edge key, 0 node / 1 crossing) -> vertex number
    std::map<std::tuple<std::int32_t, std::int64_t, std::int32_t>, std::int32_t> vertexNumbers;
    std::vector<Point2D> vertices;
    std::vector<BandEdgeTable> bands;
};

// Bands in ascending order; bands without area are left out.
std::vector<Isoband> ComputeIsobands(const GridValues& values, const std::vector<double>& levels);

std::vector<Isoband> ComputeIsobandRow(IsobandContext& context);
void ClipCellToBand(IsobandContext& context, int i, int j);
std::vector<Polygon2D> AssembleBandRings(const IsobandContext& context, const BandEdgeTable& edges);

// Even-odd test against the outer ring only.
bool RingContainsPoint(const Polygon2D& polygon, const Point2D& point);
// Signed shoelace area, counter-clockwise positive.
double RingArea(const std::vector<Point2D>& ring);
// Copy without points closer than 0.1 mm to their predecessor and without straight-through points.
std::vector<Point2D> SimplifyRing(const std::vector<Point2D>& ring);

} // namespace Kandelor::Simulation
