#pragma once
// A drawing in the plan turned into plan-symbol primitives: lines, circular arcs and circles as themselves, the
// outline of a fill as a filled polygon, and everything else (polylines, holes, splines, elliptic or reflected
// arcs) as chains of straight lines. Coordinates stay plan metres; the symbol library normalises them.

#include "Photometry/PlanSymbolGeometry.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

// An arc or circle element as the host gives it (radians).
struct ArcGeometry {
    Archicad::Point2D centre;
    double radius = 0.0;
    double mainAxisAngle = 0.0;
    double axisRatio = 1.0;
    double beginAngle = 0.0;
    double endAngle = 0.0;
    bool reflected = false;
    bool wholeCircle = false;
};

// The arc of the polygon segment from vertex `begin` to vertex `end` (1-based), its angle in radians.
struct PolygonArc {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    double angle = 0.0;
};

// A spline's Bezier direction at a control point.
struct SplineDirection {
    double lengthToPrevious = 0.0;
    double lengthToNext = 0.0;
    double angle = 0.0; // radians
};

// Symbol data rows above this are refused.
inline constexpr std::int32_t kMaxSymbolRows = 256;

void AppendPolylineLines(const std::vector<Archicad::Point2D>& points, std::vector<Archicad::SymbolPrimitive>& out);
void AppendArcPrimitives(const ArcGeometry& arc, bool isCircleElement, std::vector<Archicad::SymbolPrimitive>& out);
// Points of vertices first..last (1-based into coords, where coords[0] is vertex 1), with arc segments expanded.
std::vector<Archicad::Point2D> PolyContourPoints(const std::vector<Archicad::Point2D>& coords,
                                                 const std::vector<PolygonArc>& arcs, std::int32_t arcCount,
                                                 std::int32_t first, std::int32_t last);
// Fill contours: coords 1-based as above, contourEnds starting with 0. The outline becomes one filled polygon, the
// holes lines.
void AppendFillPrimitives(const std::vector<Archicad::Point2D>& coords, const std::vector<std::int32_t>& contourEnds,
                          const std::vector<PolygonArc>& arcs, std::vector<Archicad::SymbolPrimitive>& out);
// The spline's Bezier spans at nine points each; false when fewer than two points come out.
bool AppendSplinePoints(const std::vector<Archicad::Point2D>& controlPoints,
                        const std::vector<SplineDirection>& directions, bool closed,
                        std::vector<Archicad::SymbolPrimitive>& out);

// The "Adicionar desenho" check: empty when the drawing fits, else the alert's text and further text.
struct SymbolRefusal {
    bool refused = false;
    std::string text;
    std::string furtherText;
};
SymbolRefusal CheckNewSymbol(const std::string& trimmedName, const std::vector<Archicad::SymbolPrimitive>& drawing);
// Name field text made ready for storing: trimmed at both ends, line feeds as blanks.
std::string CleanSymbolName(const std::string& text);
// The report lines of a new symbol.
std::vector<std::string> NewSymbolReportLines(const std::string& name,
                                              const std::vector<Archicad::SymbolPrimitive>& primitives);

} // namespace Kandelor::Commands
