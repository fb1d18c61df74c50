#pragma once
// The paths of LED strips read from the selected lines, polylines, arcs and splines of the floor plan: plan points
// in metres per element, arcs flattened at most 5 degrees a piece, splines sampled and reduced to within 5 mm.

#include "LightSources/PlanGeometry.hpp"

#include "api/Elements.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct LinearPath {
    std::int16_t storey = 0;
    std::vector<Simulation::Point2D> points; // no two consecutive closer than MinimumPointDistance
};

constexpr double MinimumPointDistance = 0.001; // metres
constexpr double ArcPieceDegrees = 5.0;
constexpr int SplineSegmentSteps = 64;
constexpr double SplineTolerance = 0.005;  // metres
constexpr double MinimumPathLength = 0.01; // metres

// The paths of the selection in its order. `ignored` counts the selected elements that gave no path; one warning
// per ignored type name (in byte order of the names) and one per spline read without directions are appended.
std::vector<LinearPath> ReadLinearPath(std::int32_t& ignored, std::vector<std::string>& warnings);

void AppendPathPoint(std::vector<Simulation::Point2D>& points, double x, double y);
// The interior points of the circular arc from `from` to `to` turning by arcAngle radians (counter-clockwise
// positive), one per at most 5 degrees. False, with nothing appended, for an angle that is not finite or turns a
// full circle or more.
bool AppendArcChordPoints(std::vector<Simulation::Point2D>& points, const Simulation::Point2D& from,
                          const Simulation::Point2D& to, double arcAngle);
// An arc element's points, both ends included.
void AppendArcPoints(const API_Element& arc, std::vector<Simulation::Point2D>& points);
// False when the polyline cannot be read or one of its arcs cannot be drawn.
bool ReadPolylinePoints(const API_Guid& guid, std::vector<Simulation::Point2D>& points);
bool ReadSplinePoints(const API_Guid& guid, bool closed, std::vector<Simulation::Point2D>& points,
                      bool& withoutDirections);
// Douglas-Peucker between samples `first` (excluded) and `last` (included), appended through AppendPathPoint.
void SimplifyPolyline(const std::vector<Simulation::Point2D>& samples, std::size_t first, std::size_t last,
                      double tolerance, std::vector<Simulation::Point2D>& out);
std::string ElementTypeName(std::int32_t type);

} // namespace Kandelor::Commands
