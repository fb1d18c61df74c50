#include "LibraryParts/TriangleMesh.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace Kandelor::Archicad {

namespace {

Point3D Sub(const Point3D& a, const Point3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3D Add(const Point3D& a, const Point3D& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point3D Scale(const Point3D& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Point3D& a, const Point3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Within this distance of the plane a corner counts as lying on it.
constexpr double PlaneSideTolerance = 1e-6;
// Triangles whose doubled area squared is below this are slivers not worth keeping.
constexpr double MinTwiceAreaSquared = 1e-20;
constexpr double MinIntervalWidth = 1e-9;

} // namespace

Box3D VertexBounds(const std::vector<Point3D>& vertices) {
    Box3D box;
    if (vertices.empty())
        return box;
    box = {vertices[0].x, vertices[0].y, vertices[0].z, vertices[0].x, vertices[0].y, vertices[0].z};
    for (const Point3D& p : vertices) {
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.minZ = std::min(box.minZ, p.z);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
        box.maxZ = std::max(box.maxZ, p.z);
    }
    return box;
}

void AppendElementMesh(ElementMesh& target, const ElementMesh& source) {
    const int64_t pointOffset = static_cast<int64_t>(target.points.size());
    const int64_t edgeOffset = static_cast<int64_t>(target.edges.size());
    // Indices and references read from the host may already lie out of range; shifted, they stay out of range
    // instead of wrapping round into valid ones.
    auto shifted = [](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    target.points.insert(target.points.end(), source.points.begin(), source.points.end());
    for (const MeshEdge& e : source.edges)
        target.edges.push_back({shifted(e.v1 + pointOffset), shifted(e.v2 + pointOffset), e.status});
    for (const MeshPolygon& polygon : source.polygons) {
        MeshPolygon copy = polygon;
        for (int32_t& r : copy.edgeRefs)
            r = r > 0 ? shifted(r + edgeOffset) : (r < 0 ? shifted(r - edgeOffset) : 0);
        target.polygons.push_back(std::move(copy));
    }
}

void TranslateElementMesh(ElementMesh& mesh, const Point3D& offset) {
    for (Point3D& p : mesh.points)
        p = Sub(p, offset);
    for (MeshPolygon& polygon : mesh.polygons)
        if (polygon.textureFrame.valid)
            polygon.textureFrame.origin = Sub(polygon.textureFrame.origin, offset);
}

TextureFrame TextureFrameFromUv(const Point3D& p0, const Point3D& p1, const Point3D& p2,
                                const std::pair<double, double>& t0, const std::pair<double, double>& t1,
                                const std::pair<double, double>& t2) {
    const double du1 = t1.first - t0.first, dv1 = t1.second - t0.second;
    const double du2 = t2.first - t0.first, dv2 = t2.second - t0.second;
    const double det = du1 * dv2 - du2 * dv1;
    if (std::abs(det) < 1e-12)
        return {};
    const Point3D e1 = Sub(p1, p0), e2 = Sub(p2, p0);
    const Point3D T = Scale(Sub(Scale(e1, dv2), Scale(e2, dv1)), 1.0 / det);
    const Point3D B = Scale(Sub(Scale(e2, du1), Scale(e1, du2)), 1.0 / det);
    const double TT = Dot(T, T), BB = Dot(B, B), TB = Dot(T, B);
    const double G = TT * BB - TB * TB;
    if (!(G > 1e-24))
        return {};
    // Dual basis of (T, B): gradU.T = 1, gradU.B = 0, gradV.T = 0, gradV.B = 1.
    TextureFrame frame;
    frame.valid = true;
    frame.origin = p0;
    frame.originU = t0.first;
    frame.originV = t0.second;
    frame.gradU = Scale(Sub(Scale(T, BB), Scale(B, TB)), 1.0 / G);
    frame.gradV = Scale(Sub(Scale(B, TT), Scale(T, TB)), 1.0 / G);
    return frame;
}

std::pair<double, double> UvFromTextureFrame(const TextureFrame& frame, const Point3D& p) {
    const Point3D d = Sub(p, frame.origin);
    return {frame.originU + Dot(d, frame.gradU), frame.originV + Dot(d, frame.gradV)};
}

double AxisComponent(const Point3D& p, uint32_t axis) {
    return axis == 1 ? p.y : (axis == 2 ? p.z : p.x);
}

int32_t TriangleMaterial(const TriangleMesh& mesh, size_t triangle) {
    return triangle < mesh.materials.size() ? mesh.materials[triangle] : -1;
}

TextureFrame TriangleFrame(const TriangleMesh& mesh, size_t triangle) {
    return triangle < mesh.frames.size() ? mesh.frames[triangle] : TextureFrame{};
}

bool TriangleIndicesValid(const TriangleMesh& mesh, const MeshTriangle& t) {
    const uint64_t n = mesh.vertices.size();
    // An index that is negative as int32 is also at or above 2^31, hence beyond any vertex list we hold.
    return static_cast<int32_t>(t.a) >= 0 && static_cast<int32_t>(t.b) >= 0 && static_cast<int32_t>(t.c) >= 0 &&
           t.a < n && t.b < n && t.c < n;
}

double TwiceAreaSquared(const Point3D& q0, const Point3D& q1, const Point3D& q2) {
    const Point3D u = Sub(q1, q0), v = Sub(q2, q0);
    const Point3D c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return Dot(c, c);
}

void AppendTriangle(TriangleMesh& mesh, const Point3D& q0, const Point3D& q1, const Point3D& q2, int32_t material,
                    const TextureFrame& frame) {
    if (TwiceAreaSquared(q0, q1, q2) < MinTwiceAreaSquared)
        return;
    const uint32_t n = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(q0);
    mesh.vertices.push_back(q1);
    mesh.vertices.push_back(q2);
    mesh.triangles.push_back({n, n + 1, n + 2});
    mesh.materials.push_back(material);
    mesh.frames.push_back(frame);
}

MeshSplit SplitMeshAtPlane(const TriangleMesh& mesh, uint32_t axis, double position) {
    MeshSplit split;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        if (!TriangleIndicesValid(mesh, tri))
            continue;
        const Point3D P[3] = {mesh.vertices[tri.a], mesh.vertices[tri.b], mesh.vertices[tri.c]};
        double d[3];
        int below = 0, above = 0;
        for (int k = 0; k < 3; ++k) {
            d[k] = AxisComponent(P[k], axis) - position;
            below += d[k] < -PlaneSideTolerance;
            above += d[k] > PlaneSideTolerance;
        }
        const int32_t material = TriangleMaterial(mesh, t);
        const TextureFrame frame = TriangleFrame(mesh, t);
        if (above == 0) {
            AppendTriangle(split.lower, P[0], P[1], P[2], material, frame);
            continue;
        }
        if (below == 0) {
            AppendTriangle(split.upper, P[0], P[1], P[2], material, frame);
            continue;
        }
        int k = 0;
        for (; k < 3; ++k) {
            const bool side = d[k] < 0;
            if (side != (d[(k + 1) % 3] < 0) && side != (d[(k + 2) % 3] < 0))
                break;
        }
        if (k == 3)
            k = 0;
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        const Point3D A = Add(P[k], Scale(Sub(P[k1], P[k]), d[k] / (d[k] - d[k1])));
        const Point3D B = Add(P[k], Scale(Sub(P[k2], P[k]), d[k] / (d[k] - d[k2])));
        TriangleMesh& lone = d[k] < 0 ? split.lower : split.upper;
        TriangleMesh& other = d[k] < 0 ? split.upper : split.lower;
        AppendTriangle(lone, P[k], A, B, material, frame);
        AppendTriangle(other, A, P[k1], P[k2], material, frame);
        AppendTriangle(other, A, P[k2], B, material, frame);
    }
    return split;
}

std::array<TriangleMesh, 3> SplitMeshAlongInterval(const TriangleMesh& mesh, uint32_t axis,
                                                   const StretchInterval& interval) {
    std::array<TriangleMesh, 3> zones;
    if (!interval.active || !(interval.high - interval.low > MinIntervalWidth)) {
        zones[1] = mesh;
        return zones;
    }
    MeshSplit first = SplitMeshAtPlane(mesh, axis, interval.low);
    MeshSplit second = SplitMeshAtPlane(first.upper, axis, interval.high);
    zones[0] = std::move(first.lower);
    zones[1] = std::move(second.lower);
    zones[2] = std::move(second.upper);
    return zones;
}

std::array<TriangleMesh, 27> SplitMeshIntoStretchZones(const TriangleMesh& mesh, const StretchInterval& x,
                                                       const StretchInterval& y, const StretchInterval& z) {
    std::array<TriangleMesh, 27> zones;
    std::array<TriangleMesh, 3> alongX = SplitMeshAlongInterval(mesh, 0, x);
    for (int i = 0; i < 3; ++i) {
        if (alongX[i].triangles.empty())
            continue;
        std::array<TriangleMesh, 3> alongY = SplitMeshAlongInterval(alongX[i], 1, y);
        for (int j = 0; j < 3; ++j) {
            if (alongY[j].triangles.empty())
                continue;
            std::array<TriangleMesh, 3> alongZ = SplitMeshAlongInterval(alongY[j], 2, z);
            for (int l = 0; l < 3; ++l)
                zones[9 * i + 3 * j + l] = std::move(alongZ[l]);
        }
    }
    return zones;
}

bool StretchZonesEmpty(const std::array<TriangleMesh, 27>& zones) {
    return std::all_of(zones.begin(), zones.end(), [](const TriangleMesh& m) { return m.triangles.empty(); });
}

StretchInterval AutoStretchInterval(const TriangleMesh& mesh, uint32_t axis) {
    std::vector<double> values;
    for (const MeshTriangle& t : mesh.triangles) {
        if (!TriangleIndicesValid(mesh, t))
            continue;
        values.push_back(AxisComponent(mesh.vertices[t.a], axis));
        values.push_back(AxisComponent(mesh.vertices[t.b], axis));
        values.push_back(AxisComponent(mesh.vertices[t.c], axis));
    }
    std::sort(values.begin(), values.end());
    if (values.empty() || !(values.back() - values.front() > MinIntervalWidth))
        return {};
    double gap = -1.0, gapStart = 0.0, gapEnd = 0.0;
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] - values[i - 1] > gap) {
            gap = values[i] - values[i - 1];
            gapStart = values[i - 1];
            gapEnd = values[i];
        }
    }
    const double m = 0.05 * (values.back() - values.front());
    StretchInterval interval;
    interval.active = true;
    if (gap < m) {
        const double mid = (values.front() + values.back()) / 2.0;
        interval.low = mid - m;
        interval.high = mid + m;
    } else {
        const double g = 0.1 * gap;
        interval.low = gapStart + g;
        interval.high = gapEnd - g;
        interval.fromGap = true;
    }
    return interval;
}

std::vector<int32_t> UsedPolygonMaterialIndices(const ElementMesh& mesh) {
    std::set<int32_t> used;
    for (const MeshPolygon& p : mesh.polygons)
        if (p.material != -1)
            used.insert(p.material);
    return {used.begin(), used.end()};
}

void RemapPolygonMaterials(ElementMesh& mesh, const std::map<int32_t, int32_t>& map) {
    for (MeshPolygon& p : mesh.polygons)
        if (auto it = map.find(p.material); it != map.end())
            p.material = it->second;
}

} // namespace Kandelor::Archicad
