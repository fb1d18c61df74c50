#pragma once

#include "LibraryParts/MeshTypes.hpp"
#include "Photometry/Point2D.hpp"
#include "Photometry/RgbaImage.hpp"

#include <vector>

namespace Kandelor::Archicad {

// Outer rings run counter-clockwise, holes clockwise; isHole is true exactly when the signed area is negative.
struct PlanOutlineRing {
    std::vector<Point2D> points;
    bool isHole = false;
};

struct ContourOptions {
    int32_t resolution = 600; // cells along the larger side of a rasterised body (at least 8)
    double tolerance = 0.75;  // simplification tolerance in cells
};

std::vector<PlanOutlineRing> ImageAlphaContours(const RgbaImage& image, const Box3D& box, bool mirror,
                                                const ContourOptions& options);
std::vector<PlanOutlineRing> PlanOutlineFromMesh(const ElementMesh& mesh, const ContourOptions& options);
// Mask row 0 is the smallest y; a cell is occupied when its byte is not 0.
std::vector<PlanOutlineRing> TraceMaskContours(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                               double originX, double originY, double cellX, double cellY,
                                               const ContourOptions& options);
std::vector<Point2D> SimplifyOutlineRing(const std::vector<Point2D>& ring, double tolerance);
double PointSegmentDistance(const Point2D& p, const Point2D& a, const Point2D& b);
bool PointInOutline(const std::vector<Point2D>& ring, const Point2D& p);
double CoverageRatio(const std::vector<PlanOutlineRing>& rings, const Box3D& box);
// Adds to every ring, on each edge, the points where it crosses the low and high lines of the x and y intervals
// (each when active and wider than 1e-9), so stretching moves the pieces of an outline apart cleanly.
void InsertStretchBreakPoints(std::vector<PlanOutlineRing>& rings, const StretchInterval& x, const StretchInterval& y);

} // namespace Kandelor::Archicad
