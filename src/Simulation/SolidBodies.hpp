#pragma once
// Solids that stand in the rooms (columns, closed bodies such as furniture): a calculation point inside one would
// read 0 lx and pull the plane's minimum and uniformity down, so it is left out.

#include "Simulation/SimulationRecords.hpp"

#include <vector>

namespace Kandelor::Simulation {

// Whether the faces (each a ring; a face's holes bridged into it) close a volume: every edge, taken between points
// that coincide within 0.01 mm, borders an even number of faces.
bool IsClosedSurface(const std::vector<std::vector<Point3D>>& faces);

// A body of these faces with its bounding box; empty faces when they hold no face of three points.
SolidBody MakeSolidBody(std::vector<std::vector<Point3D>> faces);

// Whether the point lies inside the closed body (a ray's crossings of its faces, counted).
bool InsideSolidBody(const SolidBody& body, const Point3D& point);

// Leaves out of a vertical plane the points inside a column (or nearer to its faces than margin, as the work planes
// keep them) or inside a closed body of the scene. Returns how many points were left out.
std::size_t LeaveOutSolidsOnVerticalPlane(CalculationPlane& plane, const std::vector<SolidFootprint>& columns,
                                          const std::vector<SolidBody>& bodies, double margin);

} // namespace Kandelor::Simulation
