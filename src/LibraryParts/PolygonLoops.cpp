#include "LibraryParts/PolygonLoops.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

namespace Kandelor::Archicad {

namespace {

// Orientation values within this band count as collinear for the strict crossing test.
constexpr double CrossingEpsilon = 1e-12;
// Holes of at most this many vertices try their bridges nearest first.
constexpr size_t kFewHoleVertices = 64;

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

// The edges of some closed rings in a grid of cells, so that whether a short segment crosses any of them asks the
// few edges near it: bridging a hole into an outline of hundreds of thousands of vertices tests many segments.
class EdgeGrid {
public:
    explicit EdgeGrid(const std::vector<const std::vector<Point2D>*>& rings) {
        std::size_t count = 0;
        for (const std::vector<Point2D>* ring : rings) {
            count += ring->size();
            for (const Point2D& p : *ring) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
        }
        if (count == 0)
            return;
        // About one cell per edge, square cells.
        const double w = std::max(maxX - minX, 1e-12), h = std::max(maxY - minY, 1e-12);
        cell = std::max(std::sqrt(w * h / double(count)), std::max(w, h) / 4096.0);
        nx = static_cast<std::int32_t>(std::min(w / cell, 4096.0)) + 1;
        ny = static_cast<std::int32_t>(std::min(h / cell, 4096.0)) + 1;
        for (const std::vector<Point2D>* ring : rings)
            for (std::size_t k = 0; k < ring->size(); ++k)
                edges.push_back({(*ring)[k], (*ring)[(k + 1) % ring->size()]});
        // Long edges across the grid would fill it: then every segment is tested against every edge.
        std::size_t entries = 0;
        for (const auto& [a, b] : edges) {
            const auto [i0, j0, i1, j1] = Cells(a, b);
            entries += std::size_t(i1 - i0 + 1) * std::size_t(j1 - j0 + 1);
        }
        if (entries > 16 * edges.size() + 1'000'000) {
            nx = ny = 1;
            cell = std::numeric_limits<double>::infinity();
        }
        start.assign(std::size_t(nx) * std::size_t(ny) + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t e = 0; e < edges.size(); ++e) {
                const auto [i0, j0, i1, j1] = Cells(edges[e].first, edges[e].second);
                for (std::int32_t j = j0; j <= j1; ++j)
                    for (std::int32_t i = i0; i <= i1; ++i) {
                        const std::size_t c = std::size_t(j) * std::size_t(nx) + std::size_t(i);
                        if (pass == 0)
                            ++start[c + 1];
                        else
                            ids[fill[c]++] = e;
                    }
            }
            if (pass == 0) {
                for (std::size_t c = 1; c < start.size(); ++c)
                    start[c] += start[c - 1];
                ids.resize(start.back());
                fill.assign(start.begin(), start.end() - 1);
            }
        }
        seen.assign(edges.size(), 0);
        cellSeen.assign(std::size_t(nx) * std::size_t(ny), 0);
    }

    // Whether the segment crosses no edge (SegmentsCross) of the rings.
    // The cells along the segment are those around points of it half a cell apart: a crossing lies in one of them,
    // and so in the box of the edge crossing it. A long segment's box would hold far more.
    bool Visible(const Point2D& a, const Point2D& b) {
        if (edges.empty())
            return true;
        ++query;
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double steps = std::isfinite(cell) ? std::ceil(2.0 * length / cell) : 0.0;
        const std::int64_t count = steps < 1e7 ? static_cast<std::int64_t>(steps) : 10'000'000;
        for (std::int64_t s = 0; s <= count; ++s) {
            const double t = count == 0 ? 0.0 : double(s) / double(count);
            const Point2D p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            const auto [pi, pj, qi, qj] = Cells(p, p);
            for (std::int32_t j = std::max(pj - 1, 0); j <= std::min(pj + 1, ny - 1); ++j)
                for (std::int32_t i = std::max(pi - 1, 0); i <= std::min(pi + 1, nx - 1); ++i) {
                    const std::size_t c = std::size_t(j) * std::size_t(nx) + std::size_t(i);
                    if (cellSeen[c] == query)
                        continue;
                    cellSeen[c] = query;
                    for (std::uint32_t k = start[c]; k < start[c + 1]; ++k) {
                        const std::uint32_t e = ids[k];
                        if (seen[e] == query)
                            continue;
                        seen[e] = query;
                        if (SegmentsCross(a, b, edges[e].first, edges[e].second))
                            return false;
                    }
                }
        }
        return true;
    }

private:
    std::array<std::int32_t, 4> Cells(const Point2D& a, const Point2D& b) const {
        const auto at = [this](double v, double low, std::int32_t count) {
            const double c = std::floor((v - low) / cell);
            return !(c > 0.0) ? 0 : c >= double(count - 1) ? count - 1 : static_cast<std::int32_t>(c);
        };
        return {at(std::min(a.x, b.x), minX, nx), at(std::min(a.y, b.y), minY, ny), at(std::max(a.x, b.x), minX, nx),
                at(std::max(a.y, b.y), minY, ny)};
    }

    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    double cell = 1.0;
    std::int32_t nx = 1, ny = 1;
    std::vector<std::pair<Point2D, Point2D>> edges;
    std::vector<std::uint32_t> start, fill, ids, seen, cellSeen;
    std::uint32_t query = 0;
};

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
        std::vector<const std::vector<Point2D>*> rings{&m2, &h2};
        for (const std::vector<Point2D>& ring : later)
            rings.push_back(&ring);
        EdgeGrid grid(rings);

        double best = std::numeric_limits<double>::infinity();
        double nearest = std::numeric_limits<double>::infinity();
        size_t bi = 0, bj = 0, ni = 0, nj = 0;
        bool found = false;
        if (h2.size() <= kFewHoleVertices) {
            // The same pairs as the walk below, the first of the least (distance, i, j): for each vertex of the hole
            // the outline's vertices nearest first, the first visible one ending the search. The walk tries every
            // pair nearer than the best so far, as many as the outline's vertices on a slab drawn finely.
            using Pair = std::pair<double, size_t>;
            std::vector<Pair> order;
            const auto later = [](const Pair& a, const Pair& b) { return a > b; };
            for (size_t j = 0; j < h2.size(); ++j) {
                order.clear();
                for (size_t i = 0; i < m2.size(); ++i) {
                    const double dx = m2[i].x - h2[j].x, dy = m2[i].y - h2[j].y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 == d2) // a distance that is not a number is never chosen by the walk either
                        order.push_back({d2, i});
                }
                std::make_heap(order.begin(), order.end(), later);
                for (bool first = true; !order.empty(); first = false) {
                    std::pop_heap(order.begin(), order.end(), later);
                    const auto [d2, i] = order.back();
                    order.pop_back();
                    if (first && std::tie(d2, i, j) < std::tie(nearest, ni, nj)) {
                        nearest = d2;
                        ni = i;
                        nj = j;
                    }
                    if (found && !(std::tie(d2, i, j) < std::tie(best, bi, bj)))
                        break;
                    if (grid.Visible(m2[i], h2[j])) {
                        best = d2;
                        bi = i;
                        bj = j;
                        found = true;
                        break;
                    }
                }
            }
        } else {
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
                    if (grid.Visible(m2[i], h2[j])) {
                        best = d2;
                        bi = i;
                        bj = j;
                        found = true;
                    }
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
