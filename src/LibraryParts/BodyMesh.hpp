#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kandelor::Archicad {

struct TeveMesh {
    ElementMesh mesh;
    std::vector<std::pair<double, double>> uv; // one per point
};

struct TriangulationCounts {
    uint64_t triangulated = 0;    // polygons that gave triangles
    uint64_t holesLeftOut = 0;    // polygons with a hole loop too short to bridge
    uint64_t bridgeFallbacks = 0; // holes joined at their nearest pair because no bridge pair was visible
};

ElementMesh BuildElementMesh(const TriangleMesh& mesh, uint64_t* duplicateEdges = nullptr);
// Ear clipping over each polygon's loops with the holes bridged in, so concave faces and holes come out right.
TriangleMesh TriangulateElementMesh(const ElementMesh& mesh, TriangulationCounts* counts = nullptr,
                                    std::vector<std::string>* warnings = nullptr);
TriangleMesh WeldTriangleMesh(const TriangleMesh& mesh, double tolerance);
Box3D MeshBounds(const TriangleMesh& mesh);
TeveMesh BuildTeveMesh(const ElementMesh& mesh);
bool HasTexturedPolygons(const ElementMesh& mesh);
std::vector<int32_t> PolygonOuterLoop(const ElementMesh& mesh, const MeshPolygon& polygon, bool& hasHoles);

std::vector<int32_t> UsedMaterialIndices(const TriangleMesh& mesh);
void RemapTriangleMaterials(TriangleMesh& mesh, const std::map<int32_t, int32_t>& map);

} // namespace Kandelor::Archicad
