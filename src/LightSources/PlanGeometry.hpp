#pragma once

#include <utility>
#include <vector>

namespace Kandelor::Simulation {

// Plan point in metres (model coordinates, or a panel's own coordinates).
struct Point2D {
    double x = 0.0;
    double y = 0.0;
};

// Polygon with holes; rings are implicitly closed and may have any orientation.
struct Polygon2D {
    std::vector<Point2D> outer;
    std::vector<std::vector<Point2D>> holes;
};

// A point within this distance of any edge counts as inside (metres).
inline constexpr double kOnEdgeTolerance = 1e-9;

bool InsideRing(const std::vector<Point2D>& ring, Point2D point);
bool PointInPolygon(const Polygon2D& polygon, Point2D point);

double DistanceToSegment(Point2D point, Point2D start, Point2D end);
// The squared distance to the segment as the outline queries compare it, the root left for the nearest.
double SquaredDistanceToSegment(Point2D point, Point2D start, Point2D end);
double DistanceToRing(const std::vector<Point2D>& ring, Point2D point);
double DistanceToOutline(const Polygon2D& polygon, Point2D point);

// Distances along a-b (times |b-a|) where the segment crosses the ring's edges, ends of a-b excluded.
void RingCrossings(const std::vector<Point2D>& ring, Point2D a, Point2D b, std::vector<double>& distances);

// Stretches of segment a-b inside the polygon, as (start, end) distances from a, ascending and disjoint.
std::vector<std::pair<double, double>> LineIntervalsInside(const Polygon2D& polygon, Point2D a, Point2D b);

} // namespace Kandelor::Simulation
