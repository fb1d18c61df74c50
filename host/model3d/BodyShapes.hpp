#pragma once
// Shapes the model builder makes bodies of: shared-edge body assembly, prisms of plan rings, and faces given by
// their corner loops in model space.

#include "model3d/ModelBuilder.hpp"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace Host::Model3D {

struct P3 {
    double x = 0, y = 0, z = 0;
};
struct P2 {
    double x = 0, y = 0;
};

// Shares each vertex pair between the polygons that use it; new edges are numbered in order of first use.
class BodyMaker {
public:
    std::int32_t Vertex(const P3& p);
    // The same point always gives the same vertex, so faces built apart still share their edges.
    std::int32_t SharedVertex(const P3& p);
    // Loops of 1-based vertex indices; the first is the outline, the rest holes.
    void Polygon(const std::vector<std::vector<std::int32_t>>& loops, std::int32_t material, std::int32_t status = 0);
    // A polygon of one loop of four vertices, as Polygon makes it.
    void Quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t material);
    // Room for a body of about this many vertices, edges and polygons.
    void Reserve(std::size_t vertices, std::size_t edges, std::size_t polygons);
    // A planar face: outline and holes, turned so that the outline runs counter-clockwise seen from the side the
    // normal points to and the holes the other way.
    void Face(std::vector<std::vector<P3>> loops, const P3& normal, std::int32_t material);
    Body body;

private:
    std::int32_t EdgeRef(std::int32_t a, std::int32_t b);
    // By the pair of vertex indices, the smaller in the high half: a slab of many vertices asks it for each edge.
    std::unordered_map<std::uint64_t, std::int32_t> edgeOf;
    std::map<std::tuple<double, double, double>, std::int32_t> vertexAt;
};

double SignedArea(const std::vector<P2>& ring);
// Outline counter-clockwise and holes clockwise, seen from above; side faces, bottom and top.
Body Prism(std::vector<std::vector<P2>> rings, double z0, double z1, std::int32_t material);
// A box standing on the plan rectangle from a along the unit direction (ux, uy) for length, width wide centred on
// that line, from z0 to z1.
Body Box(P2 a, double ux, double uy, double length, double width, double z0, double z1, std::int32_t material);
// Six faces between a bottom and a top quadrilateral given in the same turning order.
void Hexahedron(BodyMaker& maker, const P3 (&bottom)[4], const P3 (&top)[4], std::int32_t material);

} // namespace Host::Model3D
