#include "LibraryParts/PolygonLoops.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Archicad {

namespace {

// Orientation values within this band count as collinear for the strict crossing test.
constexpr double CrossingEpsilon = 1e-12;

bool IndicesValid(const std::vector<Point3D>& points, const VertexLoop& loop) {
    return std::all_of(loop.begin(), loop.end(),
                       [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < points.size(); });
}

std::vector<Point3D> Gather(const std::vector<Point3D>& points, const std::vector<int32_t>& indices) {
    std::vector<Point3D> ring;
    ring.reserve(indices.size());
    for (int32_t i : indices)
        ring.push_back(points[static_cast<size_t>(i)]);
    return ring;
}

std::vector<Point2D> Project(const std::vector<Point3D>& points, const std::vector<int32_t>& indices,
                             const Point3D& normal) {
    std::vector<Point2D> ring;
    ring.reserve(indices.size());
    for (int32_t i : indices)
        ring.push_back(ProjectToDominantPlane(points[static_cast<size_t>(i)], normal));
    return ring;
}

} // namespace

std::vector<VertexLoop> PolygonVertexLoops(const ElementMesh& mesh, const MeshPolygon& polygon) {
    std::vector<VertexLoop> loops(1);
    for (int32_t r : polygon.edgeRefs) {
        if (r == 0) {
            if (!loops.back().empty())
                loops.emplace_back();
            continue;
        }
        const int64_t edge = r > 0 ? int64_t(r) - 1 : -int64_t(r) - 1;
        if (edge >= static_cast<int64_t>(mesh.edges.size()))
            return {};
        const MeshEdge& e = mesh.edges[static_cast<size_t>(edge)];
        loops.back().push_back(r > 0 ? e.v1 : e.v2);
    }
    while (!loops.empty() && loops.back().size() < 3)
        loops.pop_back();
    return loops;
}

Point3D BestFitPlane(const std::vector<Point3D>& ring) {
    Point3D n;
    const size_t count = ring.size();
    for (size_t i = 0; i < count; ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

Point2D ProjectToDominantPlane(const Point3D& p, const Point3D& n) {
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    if (az >= ax && az >= ay)
        return n.z >= 0 ? Point2D{p.x, p.y} : Point2D{p.y, p.x};
    if (ay >= ax)
        return n.y >= 0 ? Point2D{p.z, p.x} : Point2D{p.x, p.z};
    return n.x >= 0 ? Point2D{p.y, p.z} : Point2D{p.z, p.y};
}

std::vector<Point2D> ProjectRing(const Point3D& normal, const std::vector<Point3D>& ring) {
    std::vector<Point2D> out;
    out.reserve(ring.size());
    for (const Point3D& p : ring)
        out.push_back(ProjectToDominantPlane(p, normal));
    return out;
}

double SignedPolygonArea(const std::vector<Point2D>& ring) {
    double sum = 0.0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const Point2D& a = ring[i];
        const Point2D& b = ring[(i + 1) % n];
        sum += a.x * b.y - a.y * b.x;
    }
    return 0.5 * sum;
}

double Orientation2D(const Point2D& p, const Point2D& q, const Point2D& r) {
    return (r.y - p.y) * (q.x - p.x) - (q.y - p.y) * (r.x - p.x);
}

bool SegmentsCross(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
    const double e = CrossingEpsilon;
    const double o1 = Orientation2D(c, d, a), o2 = Orientation2D(c, d, b);
    const double o3 = Orientation2D(a, b, c), o4 = Orientation2D(a, b, d);
    return ((o1 > e && o2 < -e) || (o1 < -e && o2 > e)) && ((o3 > e && o4 < -e) || (o3 < -e && o4 > e));
}

bool SegmentVisibleAgainstRing(const Point2D& a, const Point2D& b, const std::vector<Point2D>& ring) {
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k)
        if (SegmentsCross(a, b, ring[k], ring[(k + 1) % n]))
            return false;
    return true;
}

std::vector<int32_t> BridgeLoopIndices(const std::vector<Point3D>& points, const std::vector<VertexLoop>& loops,
                                       std::vector<std::string>* warnings) {
    if (loops.empty() || loops[0].size() < 3)
        return {};
    for (const VertexLoop& loop : loops)
        if (!IndicesValid(points, loop))
            return {};
    std::vector<int32_t> M = loops[0];
    if (loops.size() == 1)
        return M;

    const Point3D normal = BestFitPlane(Gather(points, M));
    const double s = SignedPolygonArea(Project(points, M, normal)) < 0 ? -1.0 : 1.0;

    std::vector<VertexLoop> pending;
    for (size_t h = 1; h < loops.size(); ++h) {
        if (loops[h].size() < 3)
            continue;
        VertexLoop hole = loops[h];
        if (SignedPolygonArea(Project(points, hole, normal)) * s > 0)
            std::reverse(hole.begin(), hole.end());
        pending.push_back(std::move(hole));
    }

    for (size_t h = 0; h < pending.size(); ++h) {
        const VertexLoop& H = pending[h];
        const std::vector<Point2D> m2 = Project(points, M, normal);
        const std::vector<Point2D> h2 = Project(points, H, normal);
        std::vector<std::vector<Point2D>> later;
        for (size_t k = h + 1; k < pending.size(); ++k)
            later.push_back(Project(points, pending[k], normal));

        double best = std::numeric_limits<double>::infinity();
        double nearest = std::numeric_limits<double>::infinity();
        size_t bi = 0, bj = 0, ni = 0, nj = 0;
        bool found = false;
        for (size_t i = 0; i < m2.size(); ++i) {
            for (size_t j = 0; j < h2.size(); ++j) {
                const double dx = m2[i].x - h2[j].x, dy = m2[i].y - h2[j].y;
                const double d2 = dx * dx + dy * dy;
                if (d2 < nearest) {
                    nearest = d2;
                    ni = i;
                    nj = j;
                }
                if (!(d2 < best))
                    continue;
                bool visible =
                    SegmentVisibleAgainstRing(m2[i], h2[j], m2) && SegmentVisibleAgainstRing(m2[i], h2[j], h2);
                for (size_t k = 0; visible && k < later.size(); ++k)
                    visible = SegmentVisibleAgainstRing(m2[i], h2[j], later[k]);
                if (visible) {
                    best = d2;
                    bi = i;
                    bj = j;
                    found = true;
                }
            }
        }
        if (!found) {
            // A bridge at an arbitrary pair would make the ring cross itself; the nearest pair is the least bad.
            bi = ni;
            bj = nj;
            if (warnings)
                warnings->push_back("furo sem ponte visivel: ligado pelo par de vertices mais proximo");
        }
        std::vector<int32_t> merged;
        merged.reserve(M.size() + H.size() + 2);
        merged.insert(merged.end(), M.begin(), M.begin() + static_cast<std::ptrdiff_t>(bi) + 1);
        for (size_t k = 0; k <= H.size(); ++k)
            merged.push_back(H[(bj + k) % H.size()]);
        merged.insert(merged.end(), M.begin() + static_cast<std::ptrdiff_t>(bi), M.end());
        M = std::move(merged);
    }
    return M;
}

std::vector<Point3D> BridgePolygonHoles(const std::vector<Point3D>& points, const std::vector<VertexLoop>& loops,
                                        std::vector<std::string>* warnings) {
    return Gather(points, BridgeLoopIndices(points, loops, warnings));
}

} // namespace Kandelor::Archicad
