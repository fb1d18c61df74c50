#pragma once

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/RgbaImage.hpp"

#include <vector>

namespace Kandelor::Photometry {

struct ImagePoint {
    double x = 0.0; // pixels, growing to the right
    double y = 0.0; // pixels, growing downwards
};

struct ImageColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The polar intensity diagram, n x n pixels: grey grid, C0-C180 in blue over C90-C270 in red, nadir at the bottom.
// Empty when n is below 16 or the photometry has no positive intensity.
Archicad::RgbaImage RenderPolarCurve(const IesPhotometry& photometry, int32_t n);
double PolarRadius(int32_t n);
ImagePoint PolarPoint(int32_t n, double gammaDegrees, double relative, bool rightSide);
void DrawImageLine(Archicad::RgbaImage& image, const ImagePoint& from, const ImagePoint& to, double width,
                   const ImageColour& colour);
void DrawImagePolyline(Archicad::RgbaImage& image, const std::vector<ImagePoint>& points, double width,
                       const ImageColour& colour);
void BlendPixel(Archicad::RgbaImage& image, int32_t x, int32_t y, const ImageColour& colour, double coverage);

} // namespace Kandelor::Photometry
