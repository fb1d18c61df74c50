#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/GridStatistics.hpp"

namespace Kandelor::Simulation {

// One band of values between two consecutive levels, as polygons with holes.
// Outer rings counter-clockwise, holes clockwise; rings open (first point not repeated).
struct Isoband {
    std::uint64_t band = 0;
    double lower = 0.0; // -infinity for band 0
    double upper = 0.0; // +infinity for the last band
    std::vector<Polygon2D> polygons;
};

// Key of a directed edge: from vertex in the high half, to vertex in the low half.
inline std::uint64_t DirectedEdgeKey(std::int32_t from, std::int32_t to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) | static_cast<std::uint32_t>(to);
}

struct IsobandKeyHash {
    std::size_t operator()(std::uint64_t x) const {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        return static_cast<std::size_t>(x ^ (x >> 31));
    }
};

// Directed edge to its count; only band boundaries survive cancellation. Assembly reads the edges in ascending
// (from, to) order, whatever order the table keeps them in.
using BandEdgeTable = std::unordered_map<std::uint64_t, std::int32_t, IsobandKeyHash>;

// Working state of one call: vertices shared by all cells and bands, one edge table per band.
struct IsobandContext {
    const GridValues* values = nullptr;
    const std::vector<double>* levels = nullptr;
    // Grid nodes (by node index) and crossings (by level index and edge key) -> vertex number, numbered in order
    // of first use.
    std::vector<std::int32_t> nodeVertices; // by node index; -1 until used
    std::vector<std::unordered_map<std::uint64_t, std::int32_t, IsobandKeyHash>> crossingVertices;
    std::vector<Point2D> vertices;
    std::vector<BandEdgeTable> bands;
    // By cell index i + (nx - 1) j: the band the cell lies wholly in, or -1 (a crossing or a masked corner). Filled
    // by ComputeIsobandRow; empty, each cell's neighbours are looked at directly.
    std::vector<std::int32_t> wholeCellBands;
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
