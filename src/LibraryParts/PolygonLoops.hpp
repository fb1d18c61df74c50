#pragma once

#include "LibraryParts/MeshTypes.hpp"
#include "Photometry/Point2D.hpp"

#include <string>
#include <vector>

namespace Kandelor::Archicad {

using VertexLoop = std::vector<int32_t>;

std::vector<VertexLoop> PolygonVertexLoops(const ElementMesh& mesh, const MeshPolygon& polygon);
Point3D BestFitPlane(const std::vector<Point3D>& ring);
Point2D ProjectToDominantPlane(const Point3D& p, const Point3D& normal);
std::vector<Point2D> ProjectRing(const Point3D& normal, const std::vector<Point3D>& ring);
double SignedPolygonArea(const std::vector<Point2D>& ring);
double Orientation2D(const Point2D& p, const Point2D& q, const Point2D& r);
bool SegmentsCross(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d);

// The loops merged into one ring of vertex indices: each hole joins the ring through a bridge, a pair of coincident
// edges, so both bridge ends appear twice. A hole without a visible bridge pair is joined at its nearest pair and
// reported in warnings. Indices outside points give an empty ring.
std::vector<int32_t> BridgeLoopIndices(const std::vector<Point3D>& points, const std::vector<VertexLoop>& loops,
                                       std::vector<std::string>* warnings = nullptr);
std::vector<Point3D> BridgePolygonHoles(const std::vector<Point3D>& points, const std::vector<VertexLoop>& loops,
                                        std::vector<std::string>* warnings = nullptr);

// Whether the segment from a to b crosses no edge of the closed ring.
bool SegmentVisibleAgainstRing(const Point2D& a, const Point2D& b, const std::vector<Point2D>& ring);

} // namespace Kandelor::Archicad
