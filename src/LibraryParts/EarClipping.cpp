#include "LibraryParts/EarClipping.hpp"

#include "LibraryParts/PolygonLoops.hpp"

#include <cmath>
#include <limits>

namespace Kandelor::Archicad {

namespace {

bool SamePoint(const Point2D& a, const Point2D& b) {
    return a.x == b.x && a.y == b.y;
}

// Inside or on the border of triangle abc wound by sign s.
bool InTriangle(const Point2D& p, const Point2D& a, const Point2D& b, const Point2D& c, double s) {
    return s * Orientation2D(a, b, p) >= 0 && s * Orientation2D(b, c, p) >= 0 && s * Orientation2D(c, a, p) >= 0;
}

} // namespace

std::vector<std::array<size_t, 3>> EarClipRing(const std::vector<Point2D>& ring) {
    std::vector<std::array<size_t, 3>> triangles;
    const size_t n = ring.size();
    if (n < 3)
        return triangles;
    const double area = SignedPolygonArea(ring);
    if (area == 0.0)
        return triangles;
    const double s = area > 0 ? 1.0 : -1.0;
    // Corners whose doubled triangle area is below this share of the ring's are flat and are dropped.
    const double flat = std::abs(area) * 1e-14;

    std::vector<size_t> prev(n), next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    auto remove = [&](size_t i) {
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };

    size_t live = n, cur = 0, sinceEar = 0;
    while (live > 3) {
        const size_t a = prev[cur], c = next[cur];
        const double turn = s * Orientation2D(ring[a], ring[cur], ring[c]);
        bool ear = false;
        if (std::abs(turn) <= flat) {
            remove(cur);
            --live;
            sinceEar = 0;
            cur = a;
            continue;
        }
        if (turn > 0) {
            ear = true;
            for (size_t j = next[c]; j != a; j = next[j]) {
                const Point2D& p = ring[j];
                if (SamePoint(p, ring[a]) || SamePoint(p, ring[cur]) || SamePoint(p, ring[c]))
                    continue;
                if (InTriangle(p, ring[a], ring[cur], ring[c], s)) {
                    ear = false;
                    break;
                }
            }
        }
        if (ear || sinceEar > 2 * live) {
            // Past a whole lap without an ear the ring is not simple; clipping the next convex corner (or, failing
            // that, the flattest) still ends with the same area in nearly every such case.
            if (!ear) {
                size_t pick = cur;
                double bestTurn = -std::numeric_limits<double>::infinity();
                size_t j = cur;
                for (size_t k = 0; k < live; ++k, j = next[j]) {
                    const double t = s * Orientation2D(ring[prev[j]], ring[j], ring[next[j]]);
                    if (t > 0) {
                        pick = j;
                        break;
                    }
                    if (t > bestTurn) {
                        bestTurn = t;
                        pick = j;
                    }
                }
                cur = pick;
                const double t = s * Orientation2D(ring[prev[cur]], ring[cur], ring[next[cur]]);
                if (t > 0)
                    triangles.push_back({prev[cur], cur, next[cur]});
            } else {
                triangles.push_back({a, cur, c});
            }
            const size_t back = prev[cur];
            remove(cur);
            --live;
            sinceEar = 0;
            cur = back;
            continue;
        }
        cur = c;
        ++sinceEar;
    }
    const size_t a = prev[cur], c = next[cur];
    if (s * Orientation2D(ring[a], ring[cur], ring[c]) > flat)
        triangles.push_back({a, cur, c});
    return triangles;
}

} // namespace Kandelor::Archicad
