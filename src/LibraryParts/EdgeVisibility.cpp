#include "LibraryParts/EdgeVisibility.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kandelor::Archicad {

namespace {

constexpr double Pi = 3.141592653589793;
// A point within this distance of a cut plane lies on it.
constexpr double PlaneTolerance = 0.000001;
// Faces closer than one degree to each other are part of one curved surface.
const double CosCurved = std::cos(Pi / 180.0);

} // namespace

bool IsElementMeshVertex(const ElementMesh& mesh, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < mesh.points.size();
}

bool PolygonUnitNormal(const ElementMesh& mesh, const MeshPolygon& polygon, Point3D& normal) {
    std::vector<int32_t> loop;
    for (int32_t r : polygon.edgeRefs) {
        if (r == 0)
            break;
        const int64_t edge = r > 0 ? int64_t(r) - 1 : -int64_t(r) - 1;
        if (edge >= static_cast<int64_t>(mesh.edges.size()))
            return false;
        const MeshEdge& e = mesh.edges[static_cast<size_t>(edge)];
        loop.push_back(r > 0 ? e.v1 : e.v2);
    }
    if (loop.size() < 3)
        return false;
    Point3D n;
    for (size_t i = 0; i < loop.size(); ++i) {
        const int32_t vi = loop[i], vj = loop[(i + 1) % loop.size()];
        if (!IsElementMeshVertex(mesh, vi) || !IsElementMeshVertex(mesh, vj))
            return false;
        const Point3D& a = mesh.points[static_cast<size_t>(vi)];
        const Point3D& b = mesh.points[static_cast<size_t>(vj)];
        n.x += (a.z + b.z) * (a.y - b.y);
        n.y += (a.x + b.x) * (a.z - b.z);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length < 1e-18)
        return false;
    normal = {n.x / length, n.y / length, n.z / length};
    return true;
}

bool PointOnAxisPlane(const Point3D& p, const AxisPlane& plane) {
    const double c = plane.axis == 0 ? p.x : (plane.axis == 1 ? p.y : p.z);
    return std::abs(c - plane.value) < PlaneTolerance;
}

void MarkVisibleEdges(ElementMesh& mesh, double angleDegrees, const std::vector<AxisPlane>& planes,
                      EdgeVisibilityCounts* counts) {
    const size_t polygonCount = mesh.polygons.size();
    std::vector<Point3D> normals(polygonCount);
    std::vector<bool> valid(polygonCount);
    for (size_t p = 0; p < polygonCount; ++p)
        valid[p] = PolygonUnitNormal(mesh, mesh.polygons[p], normals[p]);

    using Key = std::pair<int32_t, int32_t>;
    auto keyOf = [](const MeshEdge& e) { return Key{std::min(e.v1, e.v2), std::max(e.v1, e.v2)}; };
    std::map<Key, std::vector<size_t>> groups;
    for (size_t e = 0; e < mesh.edges.size(); ++e)
        groups[keyOf(mesh.edges[e])].push_back(e);
    std::map<Key, std::vector<size_t>> faces;
    for (size_t p = 0; p < polygonCount; ++p) {
        for (int32_t r : mesh.polygons[p].edgeRefs) {
            if (r == 0)
                continue;
            const int64_t edge = std::abs(int64_t(r)) - 1;
            if (edge >= static_cast<int64_t>(mesh.edges.size()))
                continue;
            // Polygons come in order, so one already listed is the last one.
            std::vector<size_t>& list = faces[keyOf(mesh.edges[static_cast<size_t>(edge)])];
            if (list.empty() || list.back() != p)
                list.push_back(p);
        }
    }

    const double cosThreshold = std::cos(angleDegrees * Pi / 180.0);
    EdgeVisibilityCounts tally;
    for (const auto& [key, edges] : groups) {
        auto found = faces.find(key);
        const std::vector<size_t> none;
        const std::vector<size_t>& list = found == faces.end() ? none : found->second;
        bool hidden = false, curved = false, onPlane = false;
        if (list.size() == 1) {
            if (IsElementMeshVertex(mesh, key.first) && IsElementMeshVertex(mesh, key.second)) {
                const Point3D& a = mesh.points[static_cast<size_t>(key.first)];
                const Point3D& b = mesh.points[static_cast<size_t>(key.second)];
                for (const AxisPlane& plane : planes)
                    if (PointOnAxisPlane(a, plane) && PointOnAxisPlane(b, plane)) {
                        hidden = onPlane = true;
                        break;
                    }
            }
        } else if (list.size() >= 2) {
            bool allPass = true;
            double smallest = 2.0;
            for (size_t i = 0; allPass && i < list.size(); ++i)
                for (size_t j = i + 1; allPass && j < list.size(); ++j) {
                    if (!valid[list[i]] || !valid[list[j]]) {
                        allPass = false;
                        break;
                    }
                    const Point3D& n = normals[list[i]];
                    const Point3D& m = normals[list[j]];
                    // Back-to-back faces count as parallel.
                    const double d = std::abs(n.x * m.x + n.y * m.y + n.z * m.z);
                    if (d < cosThreshold)
                        allPass = false;
                    smallest = std::min(smallest, d);
                }
            hidden = allPass;
            curved = allPass && smallest < CosCurved;
        }
        const int32_t status = hidden ? (curved ? EdgeHidden | EdgeCurved : EdgeHidden) : 0;
        for (size_t e : edges)
            mesh.edges[e].status = (mesh.edges[e].status & ~(EdgeHidden | EdgeCurved)) | status;
        if (curved)
            for (size_t p : list)
                mesh.polygons[p].status |= PolygonCurved;
        if (onPlane)
            ++tally.onCutPlane;
        else if (hidden)
            ++tally.hidden;
        else
            ++tally.visible;
    }
    if (counts) {
        counts->visible += tally.visible;
        counts->hidden += tally.hidden;
        counts->onCutPlane += tally.onCutPlane;
    }
}

} // namespace Kandelor::Archicad
