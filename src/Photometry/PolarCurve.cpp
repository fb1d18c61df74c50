#include "Photometry/PolarCurve.hpp"

#include "Photometry/RasterSpan.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Photometry {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr ImageColour GridColour{208, 212, 218};
constexpr ImageColour AxisColour{154, 161, 171};
constexpr ImageColour C0Colour{31, 111, 209};
constexpr ImageColour C90Colour{209, 69, 59};
// Beyond the largest image the host's image library writes, no diagram is drawn.
constexpr int32_t MaxSide = 16384;

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

} // namespace

double PolarRadius(int32_t n) {
    return 0.45 * n;
}

ImagePoint PolarPoint(int32_t n, double gammaDegrees, double relative, bool rightSide) {
    const double r = PolarRadius(n) * relative;
    const double c = n / 2.0;
    const double dx = std::sin(Radians(gammaDegrees)) * r;
    return {rightSide ? c + dx : c - dx, c + std::cos(Radians(gammaDegrees)) * r};
}

void BlendPixel(Archicad::RgbaImage& image, int32_t x, int32_t y, const ImageColour& colour, double coverage) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || !(coverage > 0) || !Archicad::ImageUsable(image))
        return;
    const double a = std::min(coverage, 1.0);
    uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    const uint8_t rgb[3] = {colour.red, colour.green, colour.blue};
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(rgb[k] * a + p[k] * (1.0 - a)));
}

void DrawImageLine(Archicad::RgbaImage& image, const ImagePoint& p0, const ImagePoint& p1, double width,
                   const ImageColour& colour) {
    if (!Archicad::ImageUsable(image))
        return;
    const double h = width / 2.0;
    const Archicad::CellSpan columns = Archicad::ClippedCellSpan(std::floor(std::min(p0.x, p1.x) - h - 1),
                                                                 std::ceil(std::max(p0.x, p1.x) + h + 1), image.width);
    const Archicad::CellSpan rows = Archicad::ClippedCellSpan(std::floor(std::min(p0.y, p1.y) - h - 1),
                                                              std::ceil(std::max(p0.y, p1.y) + h + 1), image.height);
    const int32_t x0 = columns.first, x1 = columns.last, y0 = rows.first, y1 = rows.last;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double len2 = dx * dx + dy * dy;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const double qx = x + 0.5, qy = y + 0.5;
            const double t = len2 > 0 ? std::clamp(((qx - p0.x) * dx + (qy - p0.y) * dy) / len2, 0.0, 1.0) : 0.0;
            const double d = std::hypot(qx - (p0.x + t * dx), qy - (p0.y + t * dy));
            BlendPixel(image, x, y, colour, h + 0.5 - d);
        }
}

void DrawImagePolyline(Archicad::RgbaImage& image, const std::vector<ImagePoint>& points, double width,
                       const ImageColour& colour) {
    for (size_t i = 1; i < points.size(); ++i)
        DrawImageLine(image, points[i - 1], points[i], width, colour);
}

Archicad::RgbaImage RenderPolarCurve(const IesPhotometry& photometry, int32_t n) {
    const double peak = PeakIntensity(photometry);
    if (!(peak > 0) || n < 16 || n > MaxSide)
        return {};
    Archicad::RgbaImage image{n, n, std::vector<uint8_t>(static_cast<size_t>(n) * n * 4, 255)};
    const double c = n / 2.0;
    const double R = PolarRadius(n);
    const double g = n / 512.0;
    for (double fraction : {0.25, 0.5, 0.75, 1.0}) {
        std::vector<ImagePoint> circle;
        for (int a = 0; a <= 360; a += 2)
            circle.push_back({c + std::cos(Radians(a)) * R * fraction, c + std::sin(Radians(a)) * R * fraction});
        DrawImagePolyline(image, circle, g, GridColour);
    }
    for (int a = 0; a <= 150; a += 30) {
        const double s = std::sin(Radians(a)), co = std::cos(Radians(a));
        DrawImageLine(image, {c - s * R, c - co * R}, {c + s * R, c + co * R}, g,
                      (a == 0 || a == 90) ? AxisColour : GridColour);
    }
    for (const auto& [C, colour] : {std::pair{90.0, C90Colour}, std::pair{0.0, C0Colour}}) {
        std::vector<ImagePoint> curve;
        for (int gamma = 0; gamma <= 180; ++gamma)
            curve.push_back(PolarPoint(n, gamma, IntensityAt(photometry, gamma, C) / peak, true));
        const double opposite = std::fmod(C + 180.0, 360.0);
        for (int gamma = 180; gamma >= 0; --gamma)
            curve.push_back(PolarPoint(n, gamma, IntensityAt(photometry, gamma, opposite) / peak, false));
        curve.push_back(curve.front());
        DrawImagePolyline(image, curve, 3 * g, colour);
    }
    return image;
}

} // namespace Kandelor::Photometry
