#include "Simulation/PolygonPieces.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Kandelor::Simulation {

namespace {

using Ring = std::vector<Point3D>;

// Below a micron squared a piece is no surface: it is what a cut left along another.
constexpr double kLeastPieceArea = 1e-12;
// A piece of so few vertices is kept as it is, wherever it lies.
constexpr std::size_t kFewVertices = 8;

double Coordinate(const Point3D& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

Point3D Newell(const Ring& ring) {
    Point3D n;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

bool Same(const Point3D& a, const Point3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The part of the ring on one side of the plane where `axis` equals `at` (Sutherland-Hodgman): where the ring leaves
// that side and comes back, its way outside becomes the straight way along the cut. That way and the one it replaces
// lie both in the closed other side, so the ring winds about every point strictly on the kept side as it did: the
// even-odd rule gives that point the same answer. Both sides compute a crossing from the same edge in the same
// order, so the two parts of a cut share its points bit for bit.
Ring Clip(const Ring& ring, int axis, double at, bool below) {
    Ring out;
    out.reserve(ring.size() / 2 + 4);
    const auto push = [&out](const Point3D& p) {
        if (out.empty() || !Same(out.back(), p))
            out.push_back(p);
    };
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.size()];
        const double da = Coordinate(a, axis) - at, db = Coordinate(b, axis) - at;
        const bool keepA = below ? da <= 0.0 : da >= 0.0;
        if (keepA)
            push(a);
        if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
            const double t = da / (da - db);
            Point3D m{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
            (axis == 0 ? m.x : axis == 1 ? m.y : m.z) = at;
            push(m);
        }
    }
    while (out.size() > 1 && Same(out.front(), out.back()))
        out.pop_back();
    return out;
}

struct Cut {
    int axis = 0;
    double at = 0.0;
};

// How a cut parts a ring: its vertices on each side (those on the cut on both) and the edges crossing it.
struct Parts {
    std::size_t below = 0, above = 0, crossings = 0;
    // The vertices of the larger side, at most: one more per edge crossing the cut.
    std::size_t Larger() const { return std::max(below, above) + crossings; }
};

Parts PartsOf(const Ring& ring, int axis, double at) {
    Parts parts;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const double da = Coordinate(ring[i], axis) - at;
        const double db = Coordinate(ring[(i + 1) % ring.size()], axis) - at;
        parts.below += da <= 0.0 ? 1 : 0;
        parts.above += da >= 0.0 ? 1 : 0;
        parts.crossings += (da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0) ? 1 : 0;
    }
    return parts;
}

// A cut between the vertices, as near their median along `axis` as keeps one on each side; false when they all lie
// in one plane across that axis.
bool MedianCut(const Ring& ring, int axis, std::vector<double>& scratch, double& at) {
    scratch.clear();
    for (const Point3D& p : ring)
        scratch.push_back(Coordinate(p, axis));
    const std::size_t middle = scratch.size() / 2;
    std::nth_element(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(middle), scratch.end());
    const double median = scratch[middle];
    double lower = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < middle; ++i)
        lower = std::max(lower, scratch[i]);
    if (lower < median) {
        at = lower + (median - lower) / 2;
        return true;
    }
    double upper = std::numeric_limits<double>::infinity();
    for (std::size_t i = middle + 1; i < scratch.size(); ++i) {
        if (scratch[i] > median)
            upper = std::min(upper, scratch[i]);
    }
    if (!(upper < std::numeric_limits<double>::infinity()))
        return false;
    at = median + (upper - median) / 2;
    return true;
}

// Where to cut a ring. Pieces should be compact, with the room free of outline in pieces of few vertices: a ray
// meeting a slab whose vertices all lie on its outline then tests few of them. So first, whatever the ring's size, a
// half of its box holding no more than two of its vertices and crossed by it only once each way is cut off. Then, for
// a ring of more than `most` vertices: a ring more than twice as long as wide is halved across its length when that
// crosses it only once each way; otherwise the cut that leaves the fewest vertices on its larger side, through the
// middle of the box or the median of the vertices across either axis. False when there is no such cut, or none that
// leaves both sides with fewer vertices than the ring.
bool ChooseCut(const Ring& ring, const int (&axes)[2], std::size_t most, std::vector<double>& scratch, Cut& cut) {
    double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double high[2] = {-low[0], -low[1]};
    for (const Point3D& p : ring) {
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], Coordinate(p, axes[k]));
            high[k] = std::max(high[k], Coordinate(p, axes[k]));
        }
    }
    const int longer = high[0] - low[0] >= high[1] - low[1] ? 0 : 1;
    const int shorter = 1 - longer;
    const double middle[2] = {low[0] + (high[0] - low[0]) / 2, low[1] + (high[1] - low[1]) / 2};
    for (const int k : {longer, shorter}) {
        if (!(low[k] < high[k]))
            continue;
        const Parts parts = PartsOf(ring, axes[k], middle[k]);
        if (parts.crossings <= 2 && std::min(parts.below, parts.above) <= 2) {
            cut = {axes[k], middle[k]};
            return true;
        }
    }
    if (ring.size() <= most)
        return false;
    if (high[longer] - low[longer] > 2.0 * (high[shorter] - low[shorter]) &&
        PartsOf(ring, axes[longer], middle[longer]).Larger() <= ring.size() + 2) {
        cut = {axes[longer], middle[longer]};
        return true;
    }
    std::size_t best = ring.size();
    const auto consider = [&](int axis, double at) {
        const std::size_t larger = PartsOf(ring, axis, at).Larger();
        if (larger < best) {
            best = larger;
            cut = {axis, at};
        }
    };
    for (const int k : {longer, shorter}) {
        if (low[k] < high[k])
            consider(axes[k], middle[k]);
    }
    for (const int k : {longer, shorter}) {
        double at = 0.0;
        if (MedianCut(ring, axes[k], scratch, at))
            consider(axes[k], at);
    }
    return best < ring.size();
}

double SignedArea(const Ring& ring, const Point3D& unit) {
    const Point3D m = Newell(ring);
    return (m.x * unit.x + m.y * unit.y + m.z * unit.z) / 2;
}

} // namespace

std::vector<std::vector<Point3D>> PolygonPieces(const std::vector<Point3D>& polygon, std::size_t most) {
    most = std::max<std::size_t>(most, 4);
    if (polygon.size() <= most)
        return {polygon};
    const Point3D n = Newell(polygon);
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0) || !std::isfinite(length))
        return {};
    const Point3D unit{n.x / length, n.y / length, n.z / length};
    // Cut across the two axes the plane leans on most, so that every cut meets the plane in a line.
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    const int drop = az >= ax && az >= ay ? 2 : ay >= ax ? 1 : 0;
    const int axes[2] = {drop == 0 ? 1 : 0, drop == 2 ? 1 : 2};

    // Halving a long piece need not lessen its vertices: the depth bounds the cuts of a piece that no cut thins.
    constexpr int kDeepest = 256;
    std::vector<std::vector<Point3D>> pieces;
    std::vector<std::pair<Ring, int>> pending;
    pending.emplace_back(polygon, 0);
    std::vector<double> scratch;
    while (!pending.empty()) {
        auto [ring, depth] = std::move(pending.back());
        pending.pop_back();
        if (ring.size() < 3 || !(std::abs(SignedArea(ring, unit)) >= kLeastPieceArea))
            continue;
        Cut cut;
        if (ring.size() <= kFewVertices || depth >= kDeepest || !ChooseCut(ring, axes, most, scratch, cut)) {
            pieces.push_back(std::move(ring));
            continue;
        }
        pending.emplace_back(Clip(ring, cut.axis, cut.at, false), depth + 1);
        pending.emplace_back(Clip(ring, cut.axis, cut.at, true), depth + 1);
    }
    return pieces;
}

ScenePieces PiecesOfScene(const Scene& scene) {
    ScenePieces pieces(scene.polygons.size());
    for (std::size_t k = 0; k < scene.polygons.size(); ++k) {
        if (scene.polygons[k].vertices.size() > kPieceVertices)
            pieces[k] = PolygonPieces(scene.polygons[k].vertices);
    }
    return pieces;
}

} // namespace Kandelor::Simulation
