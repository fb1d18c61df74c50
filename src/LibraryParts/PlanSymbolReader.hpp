#pragma once

#include "Photometry/Point2D.hpp"

#include "api/ShapePrimitives.hpp"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct SymbolFill {
    std::vector<Point2D> outline; // not closed
    std::vector<std::vector<Point2D>> holes;
    double red = 0.0, green = 0.0, blue = 0.0; // 0..1
};

struct SymbolStroke {
    std::vector<Point2D> points; // at least two
    int16_t pen = 0;
};

struct PlanSymbolDrawing {
    std::vector<SymbolFill> fills;
    std::vector<SymbolStroke> strokes;
    int32_t ignored = 0;  // pictures met
    int32_t overflow = 0; // strokes dropped beyond the limit
};

using PenColourMap = std::map<int16_t, std::array<double, 3>>;

// A drawing keeps at most this many strokes, so a symbol stays small enough to redraw in a schedule.
constexpr size_t MaxSymbolStrokes = 4000;

// What the host draws in plan for the placed luminaire whose GUID text is given; problems go to messages.
PlanSymbolDrawing ReadLuminairePlanSymbol(const std::string& guidText, std::vector<std::string>& messages);
// The same with a given pen table.
PlanSymbolDrawing ReadLuminairePlanSymbolWithPens(const std::string& guidText, const PenColourMap& pens,
                                                  std::vector<std::string>& messages);
bool PlanSymbolDrawingBounds(const PlanSymbolDrawing& drawing, double& minX, double& minY, double& maxX, double& maxY);
PenColourMap ReadPenColours();
std::array<double, 3> SymbolPenColour(const PenColourMap& pens, int16_t pen);

// The reading state CollectSymbolPrimitive fills, set for one reading at a time.
void BeginSymbolReading(PlanSymbolDrawing& drawing, const PenColourMap& pens);
void EndSymbolReading();
GSErrCode CollectSymbolPrimitive(const API_Primitive& primitive, const std::vector<API_Coord>* coords,
                                 const std::vector<int32_t>* contourEnds, const std::vector<API_PolyArc>* arcs);
void AddSymbolStroke(PlanSymbolDrawing& drawing, std::vector<Point2D> points, int16_t pen);
std::vector<Point2D> PolylinePathPoints(const std::vector<API_Coord>& coords, const std::vector<API_PolyArc>* arcs,
                                        int32_t arcCount, int32_t first, int32_t last);
void ArcSegmentPoints(std::vector<Point2D>& points, const Point2D& start, const Point2D& end, double angle);

} // namespace Kandelor::Archicad
