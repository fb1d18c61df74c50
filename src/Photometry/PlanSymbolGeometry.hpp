#pragma once

#include "Photometry/Point2D.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// In memory only: the library text writes letters and the symbol data table has row kinds of its own.
enum class SymbolPrimitiveKind : std::int32_t { Line = 0, Circle = 1, Polygon = 2, Arc = 3 };

// Line: two points (start, end). Circle and Arc: one point, the centre. Polygon: its vertices, closed implicitly.
// Arcs run counterclockwise from startAngle to endAngle, in degrees.
struct SymbolPrimitive {
    SymbolPrimitiveKind kind = SymbolPrimitiveKind::Line;
    std::vector<Point2D> points;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    bool filled = false;
};

// Ids 0..31 are the built-in symbols, custom symbols start at 1000. Primitives are drawn in stored order.
struct PlanSymbol {
    std::int32_t id = 0;
    std::string name;
    std::vector<SymbolPrimitive> primitives;
};

struct SymbolSegment {
    Point2D start;
    Point2D end;
};

// Arcs and circles are sampled at 48 segments per full turn everywhere in the symbol model.
inline constexpr int SymbolSegmentsPerTurn = 48;

std::vector<Point2D> ArcPoints(double radius, double startDeg, double sweepDeg, double centreX, double centreY);
std::vector<Point2D> CirclePolygonPoints(double radius, double centreX, double centreY);
std::vector<Point2D> ArcThroughChord(const Point2D& start, const Point2D& end, double sweepRad);
std::vector<Point2D> RegularPolygonPoints(std::int32_t n, double startDeg);
std::vector<Point2D> RectanglePoints(double halfWidth, double halfHeight);

SymbolPrimitive MakeSymbolLine(double x1, double y1, double x2, double y2);
SymbolPrimitive MakeSymbolCircle(double radius, double centreX, double centreY);
SymbolPrimitive MakeSymbolPolygon(const std::vector<Point2D>& points, bool filled);

std::vector<Point2D> SymbolPrimitivePoints(const SymbolPrimitive& primitive);

// Scales and centres the primitives so that their larger extent spans exactly -1..1. False, and nothing changed,
// when there are no points or they all lie within 1e-9 of each other.
bool NormalizeSymbol(std::vector<SymbolPrimitive>& primitives);

void AppendPolylineSegments(std::vector<SymbolSegment>& segments, const std::vector<Point2D>& points, bool closed);
void HatchPolygon(const std::vector<Point2D>& points, double spacing, std::vector<SymbolSegment>& segments);
// The segments that draw a symbol; filled polygons are hatched with horizontal lines at the spacing (symbol
// units) when it is positive.
std::vector<SymbolSegment> PlanSymbolSegments(const PlanSymbol& symbol, double hatchSpacing);

} // namespace Kandelor::Archicad
