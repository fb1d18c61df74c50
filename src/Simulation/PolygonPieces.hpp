#pragma once

// A planar polygon of many vertices as pieces of few. Radiance tests a ray against every vertex of a polygon the
// ray's octree cell holds, and its frozen octree cannot hold a surface of more than 32 767 real arguments (10 922
// vertices) at all: a slab drawn with thousands of vertices must reach it in pieces.

#include <cstddef>
#include <vector>

#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// The most vertices one surface of a frozen octree can have.
constexpr std::size_t kMostOctreeVertices = 10'922;
// Polygons of more vertices than this are cut into pieces of at most this many.
constexpr std::size_t kPieceVertices = 128;

// The polygon cut by planes across it into pieces of at most `most` vertices (at least 4), each in the polygon's
// plane and turning as it does. Every point off the cuts lies in exactly one piece when it lies in the polygon (by
// the even-odd rule, a ring whose holes are joined by bridges of no width included) and in none otherwise, so the
// pieces cover the polygon exactly, without gaps or overlaps. The pieces are compact, and the room away from the
// outline goes to pieces of few vertices. A polygon of at most `most` vertices is its own only piece; pieces of no
// area are left out. A piece no cut can make smaller (every cut crossing as many edges as it parts) stays as it is,
// whatever its size.
std::vector<std::vector<Point3D>> PolygonPieces(const std::vector<Point3D>& polygon, std::size_t most = kPieceVertices);

// The pieces of each polygon of the scene of more than kPieceVertices vertices, by polygon (none for the others):
// the scene files and the enclosures' cells take the same pieces, cut once.
using ScenePieces = std::vector<std::vector<std::vector<Point3D>>>;
ScenePieces PiecesOfScene(const Scene& scene);

} // namespace Kandelor::Simulation
