#pragma once

#include <cstdint>
#include <vector>

#include "LightSources/PlanGeometry.hpp"

namespace Kandelor::Simulation {

// One edge of a ring as the plain queries walk it: from vertex `index` to the next one, the closing edge included.
struct OutlineEdge {
    Point2D start;
    Point2D end;
    std::int32_t ring = 0; // 0: the outer ring; h + 1: hole h
    bool bounds = true;    // the ring has three points or more and so counts for the inside test
};

// A box of edges: children first and second, or, when leaf, `count` edges from `first`.
struct OutlineNode {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

// The edges of a polygon in a tree of boxes, so that the inside test and the distance to the outline visit the few
// edges near the point rather than all of them: the same answers as the plain functions, bit for bit, for outlines of
// hundreds of thousands of vertices. Refers to its polygon, which must outlive it.
struct OutlineIndex {
    const Polygon2D* polygon = nullptr;
    std::vector<OutlineEdge> edges;
    std::vector<OutlineNode> nodes;     // nodes[0] is the root when there is any edge
    std::vector<OutlineNode> ringBoxes; // each ring's box, outer first, for the edge tolerance's quick test
    double scale = 0.0;                 // largest coordinate magnitude: the size of rounding errors
    bool exact = true; // false when a coordinate is not finite: the queries then fall back to the plain functions
};

OutlineIndex OutlineIndexFor(const Polygon2D& polygon);

// The same results as PointInPolygon and DistanceToOutline of the indexed polygon.
bool PointInPolygon(const OutlineIndex& index, Point2D point);
double DistanceToOutline(const OutlineIndex& index, Point2D point);
// The same distance when it is at most `limit`; otherwise some value beyond `limit`, found without walking the
// edges farther away.
double DistanceToOutlineWithin(const OutlineIndex& index, Point2D point, double limit);

// For the points (x0 + i * dx, y), 0 <= i < count: whether the crossing test alone puts each inside the outer ring
// and outside every hole (PointInPolygon's first step; its edge tolerance is not applied). One walk of the edges the
// row meets serves the whole row.
std::vector<bool> RowInsideByCrossings(const OutlineIndex& index, double y, double x0, double dx, std::int32_t count);

// PointInPolygon's edge tolerance: a point the crossing test left outside is inside within kOnEdgeTolerance of an
// edge.
bool OnOutlineEdge(const OutlineIndex& index, Point2D point);

} // namespace Kandelor::Simulation
