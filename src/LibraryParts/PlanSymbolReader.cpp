#include "LibraryParts/PlanSymbolReader.hpp"

#include "AddOn/Log.hpp"

#include "api/Attributes.hpp"
#include "api/ElementFields.hpp"
#include "api/GSGuid.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Archicad {

namespace {

constexpr double Pi = 3.141592653589793;
// Arcs are flattened at this step.
constexpr double ArcStep = 10.0 * Pi / 180.0;
// A host arc turns at most once; beyond a hundred turns the steps are spread wider rather than counted by the
// million.
constexpr double MaxArcSteps = 3600;

int ArcSteps(double sweep) {
    return static_cast<int>(std::max(2.0, std::min(std::ceil(std::abs(sweep) / ArcStep), MaxArcSteps)));
}

// The reading state: one reading at a time, on the host's UI thread.
struct ReadingState {
    PlanSymbolDrawing* drawing = nullptr;
    const PenColourMap* pens = nullptr;
    bool hatchBorder = false;
    API_PrimHatch hatch;
    bool patternLines = false;
};
ReadingState state;

Point2D ToPoint(const API_Coord& c) {
    return {c.x, c.y};
}

void AddFill(std::vector<Point2D> outline, std::vector<std::vector<Point2D>> holes, int16_t pen) {
    const std::array<double, 3> colour = SymbolPenColour(*state.pens, pen);
    state.drawing->fills.push_back({std::move(outline), std::move(holes), colour[0], colour[1], colour[2]});
}

void AddSymbolArc(const API_Primitive& p) {
    double start = 0.0, sweep = 2 * Pi;
    if (!p.whole) {
        // Angles that are not numbers give no arc.
        if (!std::isfinite(p.begAng) || !std::isfinite(p.endAng))
            return;
        start = p.begAng;
        // The end angle moved on by whole turns until it lies beyond the start, without counting the turns one by
        // one.
        sweep = p.endAng > start ? p.endAng - start : 2 * Pi - std::fmod(start - p.endAng, 2 * Pi);
    }
    const int n = ArcSteps(sweep);
    const double ratio = p.ratio > 1e-9 ? p.ratio : 1.0;
    const double ca = std::cos(p.angle), sa = std::sin(p.angle);
    std::vector<Point2D> points;
    for (int i = 0; i <= n; ++i) {
        const double t = start + i * sweep / n;
        const double x = p.r * std::cos(t), y = p.r / ratio * std::sin(t);
        points.push_back({p.origC.x + x * ca - y * sa, p.origC.y + x * sa + y * ca});
    }
    if (p.whole && p.solid) {
        points.pop_back();
        AddFill(std::move(points), {}, p.pen);
    } else {
        AddSymbolStroke(*state.drawing, std::move(points), p.pen);
    }
}

void AddSymbolPolygon(const API_Primitive& p, const std::vector<API_Coord>* coords, const std::vector<int32_t>* ends,
                      const std::vector<API_PolyArc>* arcs) {
    if (!coords || !ends)
        return;
    const bool filled = p.solid || state.hatchBorder;
    if (!filled && p.pen < 1)
        return;
    const bool stroke = state.hatchBorder ? state.hatch.contourDrawn : !filled;
    std::vector<Point2D> outline;
    std::vector<std::vector<Point2D>> holes;
    for (int32_t k = 1; k <= p.nSubPolys && static_cast<size_t>(k) < ends->size(); ++k) {
        std::vector<Point2D> contour = PolylinePathPoints(*coords, arcs, p.nArcs, (*ends)[k - 1] + 1, (*ends)[k]);
        if (stroke)
            AddSymbolStroke(*state.drawing, contour, p.pen);
        if (!filled)
            continue;
        if (contour.size() >= 2)
            contour.pop_back();
        if (k == 1)
            outline = std::move(contour);
        else
            holes.push_back(std::move(contour));
    }
    if (filled && outline.size() >= 3)
        AddFill(std::move(outline), std::move(holes), state.hatchBorder ? state.hatch.fillPen : p.pen);
}

} // namespace

std::array<double, 3> SymbolPenColour(const PenColourMap& pens, int16_t pen) {
    auto it = pens.find(pen);
    return it == pens.end() ? std::array<double, 3>{0.5, 0.5, 0.5} : it->second;
}

PenColourMap ReadPenColours() {
    PenColourMap pens;
    std::vector<API_Attribute> tables;
    if (HostGetAttributesByType(API_PenTableID, &tables) != NoError)
        return pens;
    for (const API_Attribute& table : tables) {
        if (!table.fields["inEffect"].AsBool())
            continue;
        API_AttributeDefs defs;
        if (HostGetAttributeDefsExt(API_PenTableID, table.header.index, &defs) != NoError)
            return {};
        for (const API_PenType& pen : defs.pens)
            pens[pen.index] = {pen.r, pen.g, pen.b};
        HostDisposeAttributeDefs(&defs);
        break;
    }
    return pens;
}

void AddSymbolStroke(PlanSymbolDrawing& drawing, std::vector<Point2D> points, int16_t pen) {
    if (points.size() < 2)
        return;
    if (drawing.strokes.size() >= MaxSymbolStrokes) {
        ++drawing.overflow;
        return;
    }
    drawing.strokes.push_back({std::move(points), pen < 0 ? int16_t(0) : pen});
}

void ArcSegmentPoints(std::vector<Point2D>& points, const Point2D& start, const Point2D& end, double angle) {
    const double dx = end.x - start.x, dy = end.y - start.y;
    if (std::abs(angle) > 1e-9 && std::isfinite(angle) && std::hypot(dx, dy) > 1e-12) {
        const double k = std::cos(angle / 2) / (2 * std::sin(angle / 2));
        const Point2D centre{(start.x + end.x) / 2 - dy * k, (start.y + end.y) / 2 + dx * k};
        const int n = ArcSteps(angle);
        for (int i = 1; i < n; ++i) {
            const double a = angle * i / n;
            const double rx = start.x - centre.x, ry = start.y - centre.y;
            points.push_back(
                {centre.x + rx * std::cos(a) - ry * std::sin(a), centre.y + rx * std::sin(a) + ry * std::cos(a)});
        }
    }
    points.push_back(end);
}

std::vector<Point2D> PolylinePathPoints(const std::vector<API_Coord>& coords, const std::vector<API_PolyArc>* arcs,
                                        int32_t arcCount, int32_t first, int32_t last) {
    std::vector<Point2D> points;
    if (first < 1 || last >= static_cast<int32_t>(coords.size()) || first > last)
        return points;
    points.push_back(ToPoint(coords[static_cast<size_t>(first)]));
    for (int32_t i = first; i < last; ++i) {
        double angle = 0.0;
        if (arcs)
            for (int32_t k = 0; k < arcCount && static_cast<size_t>(k) < arcs->size(); ++k)
                if ((*arcs)[static_cast<size_t>(k)].begIndex == i && (*arcs)[static_cast<size_t>(k)].endIndex == i + 1)
                    angle = (*arcs)[static_cast<size_t>(k)].arcAngle;
        ArcSegmentPoints(points, ToPoint(coords[static_cast<size_t>(i)]), ToPoint(coords[static_cast<size_t>(i + 1)]),
                         angle);
    }
    return points;
}

void BeginSymbolReading(PlanSymbolDrawing& drawing, const PenColourMap& pens) {
    state = {&drawing, &pens, false, {}, false};
}

void EndSymbolReading() {
    state = {};
}

GSErrCode CollectSymbolPrimitive(const API_Primitive& p, const std::vector<API_Coord>* coords,
                                 const std::vector<int32_t>* ends, const std::vector<API_PolyArc>* arcs) {
    if (!state.drawing)
        return NoError;
    switch (p.typeID) {
    case API_PrimHatchBorder:
        state.hatchBorder = true;
        state.hatch = p.hatch;
        return NoError;
    case API_PrimHatchBorderEnd:
        state.hatchBorder = false;
        return NoError;
    case API_PrimHatchLines:
        state.patternLines = true;
        return NoError;
    case API_PrimHatchLinesEnd:
        state.patternLines = false;
        return NoError;
    default:
        break;
    }
    if (state.patternLines)
        return NoError;
    switch (p.typeID) {
    case API_PrimLine:
        AddSymbolStroke(*state.drawing, {ToPoint(p.c1), ToPoint(p.c2)}, p.pen);
        break;
    case API_PrimArc:
        AddSymbolArc(p);
        break;
    case API_PrimPLine:
        if (coords && p.nCoords >= 2)
            AddSymbolStroke(*state.drawing, PolylinePathPoints(*coords, arcs, p.nArcs, 1, p.nCoords), p.pen);
        break;
    case API_PrimTri:
        if (p.solid)
            AddFill({ToPoint(p.corners[0]), ToPoint(p.corners[1]), ToPoint(p.corners[2])}, {}, p.pen);
        else
            AddSymbolStroke(
                *state.drawing,
                {ToPoint(p.corners[0]), ToPoint(p.corners[1]), ToPoint(p.corners[2]), ToPoint(p.corners[0])}, p.pen);
        break;
    case API_PrimPoly:
        AddSymbolPolygon(p, coords, ends, arcs);
        break;
    case API_PrimPict:
        ++state.drawing->ignored;
        break;
    default:
        break;
    }
    return NoError;
}

PlanSymbolDrawing ReadLuminairePlanSymbolWithPens(const std::string& guidText, const PenColourMap& pens,
                                                  std::vector<std::string>& messages) {
    PlanSymbolDrawing drawing;
    API_Element element;
    element.header.guid = APIGuidFromString(guidText);
    if (HostGetElement(&element) != NoError) {
        messages.push_back("simbolo: luminaria " + guidText + " nao lida");
        return drawing;
    }
    BeginSymbolReading(drawing, pens);
    const GSErrCode err = HostGetShapePrimitives(ElementFields::GetObject(element).libInd, element.header.guid, 2,
                                                 CollectSymbolPrimitive);
    EndSymbolReading();
    // Said so that a user can act on it: which luminaire, and the host's name of the failure, not its number.
    if (err == APIERR_BADINDEX)
        messages.push_back("simbolo: a luminaria " + guidText + " nao tem peca de biblioteca carregada - sem simbolo");
    else if (err != NoError)
        messages.push_back("simbolo: a planta da peca da luminaria " + guidText + " nao pode ser lida (" +
                           Log::ApiErrorName(err) + ") - sem simbolo");
    return drawing;
}

PlanSymbolDrawing ReadLuminairePlanSymbol(const std::string& guidText, std::vector<std::string>& messages) {
    return ReadLuminairePlanSymbolWithPens(guidText, ReadPenColours(), messages);
}

bool PlanSymbolDrawingBounds(const PlanSymbolDrawing& drawing, double& minX, double& minY, double& maxX, double& maxY) {
    bool any = false;
    auto extend = [&](const Point2D& p) {
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (const SymbolFill& f : drawing.fills)
        for (const Point2D& p : f.outline)
            extend(p);
    for (const SymbolStroke& s : drawing.strokes)
        for (const Point2D& p : s.points)
            extend(p);
    if (!any)
        return false;
    return maxX - minX > 1e-9 || maxY - minY > 1e-9;
}

} // namespace Kandelor::Archicad
