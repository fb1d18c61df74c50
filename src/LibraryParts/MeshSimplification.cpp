#include "LibraryParts/MeshSimplification.hpp"

#include "LibraryParts/TriangleMesh.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace Kandelor::Archicad {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double MinNormalLength = 1e-18;
// Below this determinant the optimal position is ill-posed (flat or linear neighbourhoods); the midpoint is used.
constexpr double MinQuadricDeterminant = 1e-12;

Point3D Sub(const Point3D& a, const Point3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3D Cross(const Point3D& a, const Point3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Point3D& a, const Point3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(const Point3D& a) {
    return std::sqrt(Dot(a, a));
}

using EdgeKey = std::pair<uint32_t, uint32_t>;
EdgeKey MakeEdgeKey(uint32_t i, uint32_t j) {
    return {std::min(i, j), std::max(i, j)};
}

struct HeapOrder {
    bool operator()(const CollapseCandidate& x, const CollapseCandidate& y) const { return x.cost > y.cost; }
};

struct State {
    std::vector<Point3D> positions;
    std::vector<MeshTriangle> triangles;
    std::vector<bool> triangleAlive;
    std::vector<bool> vertexAlive;
    std::vector<uint32_t> version;
    std::vector<std::set<uint32_t>> trianglesOf;
    std::vector<Quadric> quadrics;
    std::vector<CollapseCandidate> heap;
};

void PushCollapseCandidate(State& s, uint32_t i, uint32_t j) {
    if (i == j || !s.vertexAlive[i] || !s.vertexAlive[j])
        return;
    const auto [a, b] = MakeEdgeKey(i, j);
    const Quadric q = AddQuadrics(s.quadrics[a], s.quadrics[b]);
    CollapseCandidate c;
    c.a = a;
    c.b = b;
    c.position = OptimalCollapsePosition(q, s.positions[a], s.positions[b]);
    c.cost = EvaluateQuadric(q, c.position);
    c.versionA = s.version[a];
    c.versionB = s.version[b];
    s.heap.push_back(c);
    std::push_heap(s.heap.begin(), s.heap.end(), HeapOrder{});
}

uint32_t Corner(const MeshTriangle& t, int k) {
    return k == 0 ? t.a : (k == 1 ? t.b : t.c);
}

} // namespace

Quadric PlaneQuadric(double a, double b, double c, double d, double w) {
    return {w * a * a, w * a * b, w * a * c, w * a * d, w * b * b,
            w * b * c, w * b * d, w * c * c, w * c * d, w * d * d};
}

Quadric AddQuadrics(const Quadric& q, const Quadric& r) {
    Quadric s;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = q[i] + r[i];
    return s;
}

double EvaluateQuadric(const Quadric& q, const Point3D& p) {
    const double x = p.x, y = p.y, z = p.z;
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

Point3D OptimalCollapsePosition(const Quadric& q, const Point3D& pa, const Point3D& pb) {
    const double m00 = q[0], m01 = q[1], m02 = q[2], m11 = q[4], m12 = q[5], m22 = q[7];
    const double r0 = -q[3], r1 = -q[6], r2 = -q[8];
    const double det = m00 * (m11 * m22 - m12 * m12) - m01 * (m01 * m22 - m12 * m02) + m02 * (m01 * m12 - m11 * m02);
    if (!(std::abs(det) > MinQuadricDeterminant))
        return {(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2};
    const double dx = r0 * (m11 * m22 - m12 * m12) - m01 * (r1 * m22 - m12 * r2) + m02 * (r1 * m12 - m11 * r2);
    const double dy = m00 * (r1 * m22 - m12 * r2) - r0 * (m01 * m22 - m12 * m02) + m02 * (m01 * r2 - r1 * m02);
    const double dz = m00 * (m11 * r2 - r1 * m12) - m01 * (m01 * r2 - r1 * m02) + r0 * (m01 * m12 - m11 * m02);
    return {dx / det, dy / det, dz / det};
}

bool TriangleNormal(const Point3D& p0, const Point3D& p1, const Point3D& p2, Point3D& normal) {
    const Point3D n = Cross(Sub(p1, p0), Sub(p2, p0));
    const double length = Length(n);
    if (length < MinNormalLength)
        return false;
    normal = {n.x / length, n.y / length, n.z / length};
    return true;
}

bool HasTriangleMaterials(const TriangleMesh& mesh) {
    return !mesh.materials.empty();
}

TriangleMesh SimplifyTriangleMesh(const TriangleMesh& input, const SimplifyOptions& options, SimplifyStats* stats) {
    const uint64_t n = input.triangles.size();
    auto unchanged = [&]() {
        if (stats)
            *stats = {n, n, 0, 0};
        return input;
    };
    if (n == 0 || options.targetRatio >= 1.0)
        return unchanged();
    const double r = options.targetRatio > 0 ? options.targetRatio : 0.0;
    uint64_t target = static_cast<uint64_t>(std::llround(static_cast<double>(n) * r));
    target = std::max(target, options.minTriangles);
    if (n <= target)
        return unchanged();

    const size_t vertexCount = input.vertices.size();
    State s;
    s.positions = input.vertices;
    s.triangles = input.triangles;
    s.triangleAlive.assign(n, true);
    s.vertexAlive.assign(vertexCount, true);
    s.version.assign(vertexCount, 0);
    s.trianglesOf.resize(vertexCount);
    s.quadrics.assign(vertexCount, Quadric{});

    // Triangles with corners outside the vertex list take no part; they are never written either.
    for (size_t t = 0; t < n; ++t) {
        if (!TriangleIndicesValid(input, s.triangles[t])) {
            s.triangleAlive[t] = false;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            s.trianglesOf[Corner(s.triangles[t], k)].insert(static_cast<uint32_t>(t));
    }
    uint64_t live = std::count(s.triangleAlive.begin(), s.triangleAlive.end(), true);

    std::map<EdgeKey, uint32_t> edgeCounts;
    for (size_t t = 0; t < n; ++t) {
        if (!s.triangleAlive[t])
            continue;
        const MeshTriangle& tri = s.triangles[t];
        Point3D normal;
        if (TriangleNormal(s.positions[tri.a], s.positions[tri.b], s.positions[tri.c], normal)) {
            const Quadric q = PlaneQuadric(normal.x, normal.y, normal.z, -Dot(normal, s.positions[tri.a]), 1.0);
            for (int k = 0; k < 3; ++k)
                s.quadrics[Corner(tri, k)] = AddQuadrics(s.quadrics[Corner(tri, k)], q);
        }
        ++edgeCounts[MakeEdgeKey(tri.a, tri.b)];
        ++edgeCounts[MakeEdgeKey(tri.b, tri.c)];
        ++edgeCounts[MakeEdgeKey(tri.c, tri.a)];
    }
    for (size_t t = 0; t < n; ++t) {
        if (!s.triangleAlive[t])
            continue;
        const MeshTriangle& tri = s.triangles[t];
        Point3D normal;
        if (!TriangleNormal(s.positions[tri.a], s.positions[tri.b], s.positions[tri.c], normal))
            continue;
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = Corner(tri, k), to = Corner(tri, (k + 1) % 3);
            if (edgeCounts[MakeEdgeKey(from, to)] != 1)
                continue;
            Point3D e = Sub(s.positions[to], s.positions[from]);
            double length = Length(e);
            if (length < MinNormalLength)
                continue;
            e = {e.x / length, e.y / length, e.z / length};
            Point3D m = Cross(e, normal);
            length = Length(m);
            if (length < MinNormalLength)
                continue;
            m = {m.x / length, m.y / length, m.z / length};
            const Quadric q = PlaneQuadric(m.x, m.y, m.z, -Dot(m, s.positions[from]), options.boundaryWeight);
            s.quadrics[from] = AddQuadrics(s.quadrics[from], q);
            s.quadrics[to] = AddQuadrics(s.quadrics[to], q);
        }
    }
    for (const auto& entry : edgeCounts)
        PushCollapseCandidate(s, entry.first.first, entry.first.second);

    const double cosLimit = std::cos(options.featureAngle * Pi / 180.0);
    uint64_t collapses = 0, rejected = 0;
    std::vector<uint32_t> removed, changed;
    while (live > target && !s.heap.empty()) {
        std::pop_heap(s.heap.begin(), s.heap.end(), HeapOrder{});
        const CollapseCandidate c = s.heap.back();
        s.heap.pop_back();
        if (!s.vertexAlive[c.a] || !s.vertexAlive[c.b] || s.version[c.a] != c.versionA || s.version[c.b] != c.versionB)
            continue;
        removed.clear();
        changed.clear();
        for (uint32_t v : {c.a, c.b})
            for (uint32_t t : s.trianglesOf[v]) {
                if (!s.triangleAlive[t])
                    continue;
                const MeshTriangle& tri = s.triangles[t];
                const bool usesA = tri.a == c.a || tri.b == c.a || tri.c == c.a;
                const bool usesB = tri.a == c.b || tri.b == c.b || tri.c == c.b;
                std::vector<uint32_t>& list = usesA && usesB ? removed : changed;
                if (std::find(list.begin(), list.end(), t) == list.end())
                    list.push_back(t);
            }
        // A collapse removes one or two triangles: one that would go below the count asked for is left out.
        if (live < target + removed.size()) {
            ++rejected;
            continue;
        }
        bool refuse = false;
        for (uint32_t t : changed) {
            const MeshTriangle& tri = s.triangles[t];
            Point3D before, after;
            if (!TriangleNormal(s.positions[tri.a], s.positions[tri.b], s.positions[tri.c], before))
                continue;
            Point3D q[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = Corner(tri, k);
                q[k] = (v == c.a || v == c.b) ? c.position : s.positions[v];
            }
            if (!TriangleNormal(q[0], q[1], q[2], after) || Dot(before, after) < cosLimit) {
                refuse = true;
                break;
            }
        }
        if (refuse) {
            ++rejected;
            continue;
        }
        s.positions[c.a] = c.position;
        s.quadrics[c.a] = AddQuadrics(s.quadrics[c.a], s.quadrics[c.b]);
        s.vertexAlive[c.b] = false;
        for (uint32_t t : removed) {
            if (!s.triangleAlive[t])
                continue;
            s.triangleAlive[t] = false;
            --live;
            for (int k = 0; k < 3; ++k)
                s.trianglesOf[Corner(s.triangles[t], k)].erase(t);
        }
        for (uint32_t t : std::vector<uint32_t>(s.trianglesOf[c.b].begin(), s.trianglesOf[c.b].end())) {
            if (!s.triangleAlive[t])
                continue;
            MeshTriangle& tri = s.triangles[t];
            if (tri.a == c.b)
                tri.a = c.a;
            if (tri.b == c.b)
                tri.b = c.a;
            if (tri.c == c.b)
                tri.c = c.a;
            s.trianglesOf[c.a].insert(t);
        }
        s.trianglesOf[c.b].clear();
        ++s.version[c.a];
        ++collapses;
        std::set<uint32_t> neighbours;
        for (uint32_t t : s.trianglesOf[c.a])
            for (int k = 0; k < 3; ++k)
                if (Corner(s.triangles[t], k) != c.a)
                    neighbours.insert(Corner(s.triangles[t], k));
        for (uint32_t v : neighbours)
            PushCollapseCandidate(s, c.a, v);
    }

    TriangleMesh result;
    std::vector<int64_t> remap(vertexCount, -1);
    for (size_t t = 0; t < n; ++t) {
        if (!s.triangleAlive[t])
            continue;
        const MeshTriangle& tri = s.triangles[t];
        if (tri.a == tri.b || tri.b == tri.c || tri.a == tri.c)
            continue;
        uint32_t mapped[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = Corner(tri, k);
            if (remap[v] < 0) {
                remap[v] = static_cast<int64_t>(result.vertices.size());
                result.vertices.push_back(s.positions[v]);
            }
            mapped[k] = static_cast<uint32_t>(remap[v]);
        }
        result.triangles.push_back({mapped[0], mapped[1], mapped[2]});
        if (!input.materials.empty())
            result.materials.push_back(TriangleMaterial(input, t));
        if (!input.frames.empty())
            result.frames.push_back(TriangleFrame(input, t));
    }
    if (stats)
        *stats = {n, result.triangles.size(), collapses, rejected};
    return result;
}

} // namespace Kandelor::Archicad
