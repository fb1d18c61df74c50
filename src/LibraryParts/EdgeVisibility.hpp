#pragma once

#include "LibraryParts/MeshTypes.hpp"

#include <vector>

namespace Kandelor::Archicad {

struct AxisPlane {
    int64_t axis = 0; // 0 x, 1 y, any other z
    double value = 0.0;
};

struct EdgeVisibilityCounts {
    uint64_t visible = 0;
    uint64_t hidden = 0;
    uint64_t onCutPlane = 0;
};

void MarkVisibleEdges(ElementMesh& mesh, double angleDegrees, const std::vector<AxisPlane>& planes,
                      EdgeVisibilityCounts* counts = nullptr);
bool IsElementMeshVertex(const ElementMesh& mesh, int32_t index);
bool PolygonUnitNormal(const ElementMesh& mesh, const MeshPolygon& polygon, Point3D& normal);
bool PointOnAxisPlane(const Point3D& p, const AxisPlane& plane);

} // namespace Kandelor::Archicad
