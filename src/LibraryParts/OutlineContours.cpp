#include "LibraryParts/OutlineContours.hpp"

#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/PolygonLoops.hpp"
#include "LibraryParts/TriangleMesh.hpp"
#include "Photometry/RasterSpan.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kandelor::Archicad {

namespace {

constexpr double MinExtent = 1e-9;
// Alpha at or above this marks a pixel as part of the body.
constexpr uint8_t OpaqueAlpha = 128;
// Cells along the larger side of a rasterised body: at least the fewest that give a usable outline, at most what a
// mask of reasonable size holds.
constexpr int32_t MinResolution = 8;
constexpr int32_t MaxResolution = 4096;

struct GridEdge {
    int64_t x0, y0, x1, y1;
};

bool Occupied(const std::vector<uint8_t>& mask, int32_t width, int32_t height, int64_t i, int64_t j) {
    return i >= 0 && j >= 0 && i < width && j < height && mask[static_cast<size_t>(j * width + i)] != 0;
}

// Rank of a step relative to the current direction: a left turn first, straight on, a right turn, anything else.
int TurnRank(int64_t dx, int64_t dy, int64_t ex, int64_t ey) {
    if (ex == -dy && ey == dx)
        return 0;
    if (ex == dx && ey == dy)
        return 1;
    if (ex == dy && ey == -dx)
        return 2;
    return 3;
}

double EdgeFunction(const Point2D& a, const Point2D& b, const Point2D& p) {
    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

} // namespace

double PointSegmentDistance(const Point2D& p, const Point2D& a, const Point2D& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 < 1e-30)
        return std::hypot(p.x - a.x, p.y - a.y);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<Point2D> SimplifyOutlineRing(const std::vector<Point2D>& ring, double tolerance) {
    const size_t n = ring.size();
    if (n < 4)
        return ring;
    size_t k = 0;
    double far = -1.0;
    for (size_t i = 1; i < n; ++i) {
        const double d = std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y);
        if (d > far) {
            far = d;
            k = i;
        }
    }
    std::vector<Point2D> closed = ring;
    closed.push_back(ring[0]);
    std::vector<bool> keep(n + 1, false);
    keep[0] = keep[k] = keep[n] = true;
    std::vector<std::pair<size_t, size_t>> stack{{0, k}, {k, n}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b <= a + 1)
            continue;
        size_t best = a + 1;
        double bestDistance = -1.0;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = PointSegmentDistance(closed[i], closed[a], closed[b]);
            if (d > bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (bestDistance > tolerance) {
            keep[best] = true;
            stack.push_back({a, best});
            stack.push_back({best, b});
        }
    }
    std::vector<Point2D> result;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            result.push_back(ring[i]);
    return result;
}

bool PointInOutline(const std::vector<Point2D>& ring, const Point2D& p) {
    const size_t n = ring.size();
    if (n < 3)
        return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2D& pi = ring[i];
        const Point2D& pj = ring[j];
        if ((pi.y > p.y) != (pj.y > p.y) && pi.x + (p.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) > p.x)
            inside = !inside;
    }
    return inside;
}

double CoverageRatio(const std::vector<PlanOutlineRing>& rings, const Box3D& box) {
    const double boxArea = (box.maxX - box.minX) * (box.maxY - box.minY);
    if (!(boxArea > 1e-12))
        return 0.0;
    double sum = 0.0;
    for (const PlanOutlineRing& ring : rings) {
        const double area = std::abs(SignedPolygonArea(ring.points));
        sum += ring.isHole ? -area : area;
    }
    return std::max(0.0, sum) / boxArea;
}

void InsertStretchBreakPoints(std::vector<PlanOutlineRing>& rings, const StretchInterval& x, const StretchInterval& y) {
    std::vector<std::pair<bool, double>> lines; // (along x?, value)
    for (const auto& [interval, alongX] : {std::pair{&x, true}, std::pair{&y, false}})
        if (interval->active && interval->high - interval->low > MinExtent) {
            lines.push_back({alongX, interval->low});
            lines.push_back({alongX, interval->high});
        }
    if (lines.empty())
        return;
    for (PlanOutlineRing& ring : rings) {
        const size_t n = ring.points.size();
        std::vector<Point2D> out;
        for (size_t i = 0; i < n; ++i) {
            const Point2D& a = ring.points[i];
            const Point2D& b = ring.points[(i + 1) % n];
            out.push_back(a);
            // Crossings strictly between the ends, in ascending order along the edge.
            std::vector<double> ts;
            for (const auto& [alongX, value] : lines) {
                const double va = alongX ? a.x : a.y, vb = alongX ? b.x : b.y;
                if ((va < value && value < vb) || (vb < value && value < va))
                    ts.push_back((value - va) / (vb - va));
            }
            std::sort(ts.begin(), ts.end());
            for (double t : ts)
                out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
        ring.points = std::move(out);
    }
}

std::vector<PlanOutlineRing> TraceMaskContours(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                               double originX, double originY, double cellX, double cellY,
                                               const ContourOptions& options) {
    std::vector<PlanOutlineRing> rings;
    if (width < 1 || height < 1 || mask.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return rings;

    std::vector<GridEdge> edges;
    for (int64_t j = 0; j < height; ++j)
        for (int64_t i = 0; i < width; ++i) {
            if (!Occupied(mask, width, height, i, j))
                continue;
            if (!Occupied(mask, width, height, i, j - 1))
                edges.push_back({i, j, i + 1, j});
            if (!Occupied(mask, width, height, i + 1, j))
                edges.push_back({i + 1, j, i + 1, j + 1});
            if (!Occupied(mask, width, height, i, j + 1))
                edges.push_back({i + 1, j + 1, i, j + 1});
            if (!Occupied(mask, width, height, i - 1, j))
                edges.push_back({i, j + 1, i, j});
        }
    std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> byStart;
    for (size_t e = 0; e < edges.size(); ++e)
        byStart[{edges[e].x0, edges[e].y0}].push_back(e);

    std::vector<bool> used(edges.size(), false);
    const double simplifyTolerance = std::max(std::abs(cellX), std::abs(cellY)) * std::max(0.0, options.tolerance);
    const double minArea = 2.0 * std::abs(cellX) * std::abs(cellY);
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        std::vector<std::pair<int64_t, int64_t>> corners;
        size_t current = first;
        while (true) {
            used[current] = true;
            const GridEdge& e = edges[current];
            corners.push_back({e.x0, e.y0});
            if (e.x1 == edges[first].x0 && e.y1 == edges[first].y0)
                break;
            const int64_t dx = e.x1 - e.x0, dy = e.y1 - e.y0;
            size_t chosen = edges.size();
            int bestRank = 4;
            auto it = byStart.find({e.x1, e.y1});
            if (it != byStart.end())
                for (size_t candidate : it->second) {
                    if (used[candidate])
                        continue;
                    const GridEdge& c = edges[candidate];
                    const int rank = TurnRank(dx, dy, c.x1 - c.x0, c.y1 - c.y0);
                    if (rank < bestRank) {
                        bestRank = rank;
                        chosen = candidate;
                    }
                }
            if (chosen == edges.size())
                break;
            current = chosen;
        }
        std::vector<Point2D> points;
        const size_t m = corners.size();
        for (size_t i = 0; i < m; ++i) {
            const auto& prev = corners[(i + m - 1) % m];
            const auto& cur = corners[i];
            const auto& next = corners[(i + 1) % m];
            const int64_t cross = (cur.first - prev.first) * (next.second - cur.second) -
                                  (cur.second - prev.second) * (next.first - cur.first);
            if (cross != 0)
                points.push_back({originX + static_cast<double>(cur.first) * cellX,
                                  originY + static_cast<double>(cur.second) * cellY});
        }
        if (points.size() <= 2)
            continue;
        points = SimplifyOutlineRing(points, simplifyTolerance);
        if (points.size() <= 2)
            continue;
        const double area = SignedPolygonArea(points);
        if (std::abs(area) < minArea)
            continue;
        rings.push_back({std::move(points), area < 0});
    }
    return rings;
}

std::vector<PlanOutlineRing> ImageAlphaContours(const RgbaImage& image, const Box3D& box, bool mirror,
                                                const ContourOptions& options) {
    if (!ImageUsable(image) || !(box.maxX - box.minX > MinExtent) || !(box.maxY - box.minY > MinExtent))
        return {};
    const int32_t w = image.width, h = image.height;
    const double cellW = (box.maxX - box.minX) / w, cellH = (box.maxY - box.minY) / h;
    const int32_t mw = w + 2, mh = h + 2;
    std::vector<uint8_t> mask(static_cast<size_t>(mw) * static_cast<size_t>(mh), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (image.pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] >= OpaqueAlpha)
                mask[static_cast<size_t>(h - y) * mw + static_cast<size_t>(x + 1)] = 1;
    if (!mirror)
        return TraceMaskContours(mask, mw, mh, box.minX - cellW, box.minY - cellH, cellW, cellH, options);
    std::vector<PlanOutlineRing> rings =
        TraceMaskContours(mask, mw, mh, box.maxX + cellW, box.minY - cellH, -cellW, cellH, options);
    for (PlanOutlineRing& ring : rings) {
        std::reverse(ring.points.begin(), ring.points.end());
        ring.isHole = SignedPolygonArea(ring.points) < 0;
    }
    return rings;
}

std::vector<PlanOutlineRing> PlanOutlineFromMesh(const ElementMesh& body, const ContourOptions& options) {
    const TriangleMesh mesh = TriangulateElementMesh(body);
    std::vector<const MeshTriangle*> valid;
    for (const MeshTriangle& t : mesh.triangles)
        if (TriangleIndicesValid(mesh, t))
            valid.push_back(&t);
    if (valid.empty())
        return {};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const MeshTriangle* t : valid)
        for (uint32_t v : {t->a, t->b, t->c}) {
            const Point3D& p = mesh.vertices[v];
            if (first) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                first = false;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    const double extent = std::max(maxX - minX, maxY - minY);
    if (!(extent > MinExtent) || !std::isfinite(extent))
        return {};
    const int32_t N = std::clamp(options.resolution, MinResolution, MaxResolution);
    const double cell = extent / N;
    const int32_t width = static_cast<int32_t>(std::ceil((maxX - minX) / cell)) + 2;
    const int32_t height = static_cast<int32_t>(std::ceil((maxY - minY) / cell)) + 2;
    const double originX = minX - cell, originY = minY - cell;
    std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (const MeshTriangle* t : valid) {
        const Point2D P0{mesh.vertices[t->a].x, mesh.vertices[t->a].y};
        const Point2D P1{mesh.vertices[t->b].x, mesh.vertices[t->b].y};
        const Point2D P2{mesh.vertices[t->c].x, mesh.vertices[t->c].y};
        const double A = EdgeFunction(P0, P1, P2);
        if (std::abs(A) < 1e-18)
            continue;
        const double s = A > 0 ? 1.0 : -1.0;
        const double lox = std::min({P0.x, P1.x, P2.x}), hix = std::max({P0.x, P1.x, P2.x});
        const double loy = std::min({P0.y, P1.y, P2.y}), hiy = std::max({P0.y, P1.y, P2.y});
        const CellSpan columns =
            ClippedCellSpan(std::floor((lox - originX) / cell), std::floor((hix - originX) / cell), width);
        const CellSpan rows =
            ClippedCellSpan(std::floor((loy - originY) / cell), std::floor((hiy - originY) / cell), height);
        for (int32_t j = rows.first; j <= rows.last; ++j)
            for (int32_t i = columns.first; i <= columns.last; ++i) {
                const Point2D c{originX + (i + 0.5) * cell, originY + (j + 0.5) * cell};
                if (s * EdgeFunction(P2, P0, c) >= 0 && s * EdgeFunction(P0, P1, c) >= 0 &&
                    s * EdgeFunction(P1, P2, c) >= 0)
                    mask[static_cast<size_t>(j) * width + i] = 1;
            }
    }
    return TraceMaskContours(mask, width, height, originX, originY, cell, cell, options);
}

} // namespace Kandelor::Archicad
