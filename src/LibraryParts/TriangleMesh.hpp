#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include <array>
#include <map>
#include <utility>

namespace Kandelor::Archicad {

Box3D VertexBounds(const std::vector<Point3D>& vertices);
void AppendElementMesh(ElementMesh& target, const ElementMesh& source);
void TranslateElementMesh(ElementMesh& mesh, const Point3D& offset);
TextureFrame TextureFrameFromUv(const Point3D& p0, const Point3D& p1, const Point3D& p2,
                                const std::pair<double, double>& t0, const std::pair<double, double>& t1,
                                const std::pair<double, double>& t2);
std::pair<double, double> UvFromTextureFrame(const TextureFrame& frame, const Point3D& p);
double AxisComponent(const Point3D& p, uint32_t axis);

int32_t TriangleMaterial(const TriangleMesh& mesh, size_t triangle);
TextureFrame TriangleFrame(const TriangleMesh& mesh, size_t triangle);
bool TriangleIndicesValid(const TriangleMesh& mesh, const MeshTriangle& t);

double TwiceAreaSquared(const Point3D& q0, const Point3D& q1, const Point3D& q2);
void AppendTriangle(TriangleMesh& mesh, const Point3D& q0, const Point3D& q1, const Point3D& q2, int32_t material,
                    const TextureFrame& frame);

struct MeshSplit {
    TriangleMesh lower;
    TriangleMesh upper;
};
MeshSplit SplitMeshAtPlane(const TriangleMesh& mesh, uint32_t axis, double position);
std::array<TriangleMesh, 3> SplitMeshAlongInterval(const TriangleMesh& mesh, uint32_t axis,
                                                   const StretchInterval& interval);
std::array<TriangleMesh, 27> SplitMeshIntoStretchZones(const TriangleMesh& mesh, const StretchInterval& x,
                                                       const StretchInterval& y, const StretchInterval& z);
bool StretchZonesEmpty(const std::array<TriangleMesh, 27>& zones);
StretchInterval AutoStretchInterval(const TriangleMesh& mesh, uint32_t axis);

std::vector<int32_t> UsedPolygonMaterialIndices(const ElementMesh& mesh);
void RemapPolygonMaterials(ElementMesh& mesh, const std::map<int32_t, int32_t>& map);

} // namespace Kandelor::Archicad
