#include "LightSources/PlanGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Simulation {

namespace {

// Edges whose direction is this close to the line's are treated as parallel and never cross it.
constexpr double kParallelDenominator = 1e-12;
// Gaps between crossings shorter than this (metres) are not tested: they come from one vertex met twice.
constexpr double kMinimumStretch = 1e-6;

} // namespace

bool InsideRing(const std::vector<Point2D>& ring, Point2D point) {
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n == 0 ? 0 : n - 1; i < n; j = i++) {
        const Point2D& pi = ring[i];
        const Point2D& pj = ring[j];
        if ((point.y < pi.y) != (point.y < pj.y)) {
            const double crossX = pi.x + (point.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y);
            if (point.x < crossX)
                inside = !inside;
        }
    }
    return inside;
}

bool PointInPolygon(const Polygon2D& polygon, Point2D point) {
    if (polygon.outer.size() < 3)
        return false;
    // Inside, or on an edge within the tolerance; the cheap crossing test first, as most points asked are inside.
    bool inside = InsideRing(polygon.outer, point);
    for (const auto& hole : polygon.holes) {
        if (inside && hole.size() >= 3 && InsideRing(hole, point))
            inside = false;
    }
    if (inside)
        return true;
    // A point beyond the tolerance of every ring's box is off every edge: most points asked of a floor's many
    // faces are, and the distance to each edge would cost more than all the rest.
    auto nearBox = [&point](const std::vector<Point2D>& ring) {
        double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
        for (const Point2D& q : ring) {
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        }
        return point.x >= minX - kOnEdgeTolerance && point.x <= maxX + kOnEdgeTolerance &&
               point.y >= minY - kOnEdgeTolerance && point.y <= maxY + kOnEdgeTolerance;
    };
    bool near = nearBox(polygon.outer);
    for (const auto& hole : polygon.holes)
        near = near || nearBox(hole);
    return near && DistanceToOutline(polygon, point) <= kOnEdgeTolerance;
}

double DistanceToSegment(Point2D point, Point2D start, Point2D end) {
    const double ex = end.x - start.x;
    const double ey = end.y - start.y;
    const double lengthSquared = ex * ex + ey * ey;
    double t = 0.0;
    if (lengthSquared > 0.0)
        t = std::clamp(((point.x - start.x) * ex + (point.y - start.y) * ey) / lengthSquared, 0.0, 1.0);
    return std::hypot(point.x - (start.x + t * ex), point.y - (start.y + t * ey));
}

double SquaredDistanceToSegment(Point2D point, Point2D start, Point2D end) {
    const double ex = end.x - start.x, ey = end.y - start.y;
    const double lengthSquared = ex * ex + ey * ey;
    double t = 0.0;
    if (lengthSquared > 0.0)
        t = std::clamp(((point.x - start.x) * ex + (point.y - start.y) * ey) / lengthSquared, 0.0, 1.0);
    const double dx = point.x - (start.x + t * ex), dy = point.y - (start.y + t * ey);
    return dx * dx + dy * dy;
}

double DistanceToRing(const std::vector<Point2D>& ring, Point2D point) {
    const std::size_t n = ring.size();
    if (n == 0)
        return std::numeric_limits<double>::infinity();
    if (n == 1)
        return std::hypot(point.x - ring[0].x, point.y - ring[0].y);
    // The nearest edge by squared distance, one root at the end: a border band asks this of every point of a fine
    // grid.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i)
        best = std::min(best, SquaredDistanceToSegment(point, ring[i], ring[i + 1 == n ? 0 : i + 1]));
    return std::sqrt(best);
}

double DistanceToOutline(const Polygon2D& polygon, Point2D point) {
    double best = std::numeric_limits<double>::infinity();
    if (polygon.outer.size() >= 2)
        best = DistanceToRing(polygon.outer, point);
    for (const auto& hole : polygon.holes) {
        if (hole.size() >= 2)
            best = std::min(best, DistanceToRing(hole, point));
    }
    return best;
}

void RingCrossings(const std::vector<Point2D>& ring, Point2D a, Point2D b, std::vector<double>& distances) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& p = ring[i == 0 ? n - 1 : i - 1];
        const Point2D& q = ring[i];
        const double ex = q.x - p.x;
        const double ey = q.y - p.y;
        const double den = dx * ey - dy * ex;
        if (std::abs(den) < kParallelDenominator)
            continue;
        const double wx = p.x - a.x;
        const double wy = p.y - a.y;
        const double t = (wx * ey - wy * ex) / den;
        const double s = (wx * dy - wy * dx) / den;
        if (t > 0.0 && t < 1.0 && s >= 0.0 && s <= 1.0)
            distances.push_back(t * length);
    }
}

std::vector<std::pair<double, double>> LineIntervalsInside(const Polygon2D& polygon, Point2D a, Point2D b) {
    std::vector<std::pair<double, double>> intervals;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0) || polygon.outer.size() < 3)
        return intervals;

    std::vector<double> distances{0.0, length};
    RingCrossings(polygon.outer, a, b, distances);
    for (const auto& hole : polygon.holes) {
        if (hole.size() >= 3)
            RingCrossings(hole, a, b, distances);
    }
    std::sort(distances.begin(), distances.end());

    for (std::size_t k = 0; k + 1 < distances.size(); ++k) {
        const double u = distances[k];
        const double v = distances[k + 1];
        if (v - u < kMinimumStretch)
            continue;
        const double f = (u + v) / 2.0 / length;
        if (!PointInPolygon(polygon, {a.x + f * dx, a.y + f * dy}))
            continue;
        if (!intervals.empty() && std::abs(intervals.back().second - u) < kOnEdgeTolerance)
            intervals.back().second = v;
        else
            intervals.emplace_back(u, v);
    }
    return intervals;
}

} // namespace Kandelor::Simulation
