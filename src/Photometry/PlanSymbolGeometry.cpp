#include "Photometry/PlanSymbolGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Archicad {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;

// A chord or extent this small is a point: nothing to bend or scale.
constexpr double DegenerateChord = 1e-12;
constexpr double DegenerateSweepRad = 1e-9;
constexpr double DegenerateExtent = 1e-9;

// Sweeps come from stored texts too; a sweep of absurd size (or not a number) must not turn into an unbounded
// point count. A thousand turns is far beyond any drawing.
constexpr double MaxArcSegments = 1000.0 * SymbolSegmentsPerTurn;

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

int ArcSegmentCount(double sweep, double fullTurn, int least) {
    const double count = std::ceil(std::fabs(sweep) * SymbolSegmentsPerTurn / fullTurn);
    if (!(count <= MaxArcSegments))
        return std::isnan(count) ? least : static_cast<int>(MaxArcSegments);
    return std::max(least, static_cast<int>(count));
}

// Circles and arcs keep their centre as their one point; a hand-built primitive without it has no outline.
bool HasCentre(const SymbolPrimitive& primitive) {
    return !primitive.points.empty();
}

} // namespace

std::vector<Point2D> ArcPoints(double radius, double startDeg, double sweepDeg, double centreX, double centreY) {
    const int n = ArcSegmentCount(sweepDeg, 360.0, 1);
    std::vector<Point2D> points;
    points.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = Radians(i * sweepDeg / n + startDeg);
        points.push_back({centreX + radius * std::cos(a), centreY + radius * std::sin(a)});
    }
    return points;
}

std::vector<Point2D> CirclePolygonPoints(double radius, double centreX, double centreY) {
    std::vector<Point2D> points = ArcPoints(radius, 0.0, 360.0, centreX, centreY);
    points.pop_back();
    return points;
}

std::vector<Point2D> ArcThroughChord(const Point2D& start, const Point2D& end, double sweepRad) {
    const double x1 = start.x, y1 = start.y, x2 = end.x, y2 = end.y;
    const double chord = std::hypot(x2 - x1, y2 - y1);
    if (!(chord > DegenerateChord) || !(std::fabs(sweepRad) >= DegenerateSweepRad))
        return {end};

    // The centre lies on the chord's perpendicular bisector, to the left of start->end for a positive sweep.
    const double d = (chord * 0.5) / std::tan(sweepRad * 0.5);
    const double cx = (x1 + x2) * 0.5 - (y2 - y1) / chord * d;
    const double cy = (y1 + y2) * 0.5 + (x2 - x1) / chord * d;
    const double r = std::hypot(x1 - cx, y1 - cy);
    const double a0 = std::atan2(y1 - cy, x1 - cx);
    const int n = ArcSegmentCount(sweepRad, TwoPi, 2);

    std::vector<Point2D> points;
    points.reserve(static_cast<size_t>(n));
    for (int i = 1; i < n; ++i) {
        const double a = a0 + i * sweepRad / n;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    points.push_back(end);
    return points;
}

std::vector<Point2D> RegularPolygonPoints(std::int32_t n, double startDeg) {
    std::vector<Point2D> points;
    if (n < 1)
        return points;
    points.reserve(static_cast<size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const double a = Radians(i * 360.0 / n + startDeg);
        points.push_back({std::cos(a), std::sin(a)});
    }
    return points;
}

std::vector<Point2D> RectanglePoints(double halfWidth, double halfHeight) {
    return {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
}

SymbolPrimitive MakeSymbolLine(double x1, double y1, double x2, double y2) {
    return SymbolPrimitive{.kind = SymbolPrimitiveKind::Line, .points = {{x1, y1}, {x2, y2}}};
}

SymbolPrimitive MakeSymbolCircle(double radius, double centreX, double centreY) {
    return SymbolPrimitive{.kind = SymbolPrimitiveKind::Circle, .points = {{centreX, centreY}}, .radius = radius};
}

SymbolPrimitive MakeSymbolPolygon(const std::vector<Point2D>& points, bool filled) {
    return SymbolPrimitive{.kind = SymbolPrimitiveKind::Polygon, .points = points, .filled = filled};
}

std::vector<Point2D> SymbolPrimitivePoints(const SymbolPrimitive& primitive) {
    switch (primitive.kind) {
    case SymbolPrimitiveKind::Circle:
        if (!HasCentre(primitive))
            return {};
        return CirclePolygonPoints(primitive.radius, primitive.points[0].x, primitive.points[0].y);
    case SymbolPrimitiveKind::Arc:
        if (!HasCentre(primitive))
            return {};
        return ArcPoints(primitive.radius, primitive.startAngle, primitive.endAngle - primitive.startAngle,
                         primitive.points[0].x, primitive.points[0].y);
    case SymbolPrimitiveKind::Line:
    case SymbolPrimitiveKind::Polygon:
        break;
    }
    return primitive.points;
}

bool NormalizeSymbol(std::vector<SymbolPrimitive>& primitives) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    bool any = false;
    for (const SymbolPrimitive& primitive : primitives) {
        for (const Point2D& p : SymbolPrimitivePoints(primitive)) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            any = true;
        }
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    if (!any || !(extent > DegenerateExtent))
        return false;

    const double scale = 2.0 / extent;
    const double centreX = (minX + maxX) * 0.5;
    const double centreY = (minY + maxY) * 0.5;
    for (SymbolPrimitive& primitive : primitives) {
        for (Point2D& p : primitive.points)
            p = {(p.x - centreX) * scale, (p.y - centreY) * scale};
        primitive.radius *= scale;
    }
    return true;
}

void AppendPolylineSegments(std::vector<SymbolSegment>& segments, const std::vector<Point2D>& points, bool closed) {
    const size_t m = points.size();
    for (size_t i = 0; i + 1 < m; ++i)
        segments.push_back({points[i], points[i + 1]});
    if (closed && m > 0)
        segments.push_back({points[m - 1], points[0]});
}

void HatchPolygon(const std::vector<Point2D>& points, double spacing, std::vector<SymbolSegment>& segments) {
    // A spacing that is not positive would never leave the scan loop.
    if (points.empty() || !(spacing > 0.0) || !std::isfinite(spacing))
        return;
    double minY = points[0].y, maxY = points[0].y;
    for (const Point2D& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }

    const size_t m = points.size();
    std::vector<double> crossings;
    for (int k = 0;; ++k) {
        const double y = minY + spacing * 0.5 + k * spacing;
        if (!(y < maxY))
            break;
        crossings.clear();
        for (size_t i = 0; i < m; ++i) {
            const Point2D& pi = points[i];
            const Point2D& pj = points[(i + 1) % m];
            if ((y >= pi.y) != (y >= pj.y))
                crossings.push_back(pi.x + (y - pi.y) / (pj.y - pi.y) * (pj.x - pi.x));
        }
        std::sort(crossings.begin(), crossings.end());
        // Even-odd pairing: holes drawn inside one point list stay empty.
        for (size_t c = 0; c + 1 < crossings.size(); c += 2)
            segments.push_back({{crossings[c], y}, {crossings[c + 1], y}});
    }
}

std::vector<SymbolSegment> PlanSymbolSegments(const PlanSymbol& symbol, double hatchSpacing) {
    std::vector<SymbolSegment> segments;
    for (const SymbolPrimitive& primitive : symbol.primitives) {
        switch (primitive.kind) {
        case SymbolPrimitiveKind::Line:
            AppendPolylineSegments(segments, primitive.points, false);
            break;
        case SymbolPrimitiveKind::Circle:
            AppendPolylineSegments(segments, SymbolPrimitivePoints(primitive), true);
            break;
        case SymbolPrimitiveKind::Polygon:
            AppendPolylineSegments(segments, primitive.points, true);
            if (primitive.filled && hatchSpacing > 0.0)
                HatchPolygon(primitive.points, hatchSpacing, segments);
            break;
        case SymbolPrimitiveKind::Arc:
            AppendPolylineSegments(segments, SymbolPrimitivePoints(primitive), false);
            break;
        }
    }
    return segments;
}

} // namespace Kandelor::Archicad
