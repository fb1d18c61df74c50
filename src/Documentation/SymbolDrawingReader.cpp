/*
 * Turns a selection of host elements into plan-symbol primitives appended to one drawing. Each
 * element's type picks the path: lines and arcs are read straight from the element's fields,
 * polylines and fills through the polygon memo read by ReadPolygon, and splines through the memo's
 * allData part, each handed to the SymbolCapture helpers. Objects and lamps are passed over
 * without being counted, and other unread types are counted as ignored. A line of read and ignored
 * counts by type name is logged once for each non-empty selection.
 */
#include "Documentation/SymbolDrawingReader.hpp"

#include "AddOn/Log.hpp"
#include "LibraryParts/ParameterLists.hpp"

namespace Kandelor::Commands {

namespace {

using Archicad::Point2D;

// Memo part "polygon": coordinates (1-based in the host, 0-based here), ring ends, arc records.
struct PolygonData {
    // Filled in memo order, so index 0 holds the host's vertex 1, the layout PolyContourPoints and
    // AppendFillPrimitives expect.
    std::vector<Point2D> coords;
    std::vector<std::int32_t> contourEnds;
    std::vector<PolygonArc> arcs;
};

// Appends to data rather than clearing it, so each caller passes a fresh PolygonData. Returns true
// only when the memo call succeeded and at least one coordinate came back.
bool ReadPolygon(const API_Guid& guid, PolygonData& data) {
    API_ElementMemo memo;
    const GSErrCode err = HostGetElementMemo(guid, &memo, APIMemoMask_Polygon);
    if (err == NoError) {
        const Host::Value& polygon = memo.parts["polygon"];
        for (const Host::Value& c : polygon["coords"].AsArray()) {
            data.coords.push_back({c.At(0).AsNumber(), c.At(1).AsNumber()});
        }
        for (const Host::Value& e : polygon["pends"].AsArray()) {
            data.contourEnds.push_back(static_cast<std::int32_t>(e.AsInt()));
        }
        for (const Host::Value& a : polygon["parcs"].AsArray()) {
            data.arcs.push_back({static_cast<std::int32_t>(a.At(0).AsInt()), static_cast<std::int32_t>(a.At(1).AsInt()),
                                 a.At(2).AsNumber()});
        }
    }
    // Disposed whether or not the get call succeeded, so the memo's storage is released on every
    // path.
    HostDisposeElementMemo(&memo);
    // A memo with no coordinates counts as failure, so the caller counts the element as ignored
    // instead of appending nothing.
    return err == NoError && !data.coords.empty();
}

// Memo part "allData" of a spline: {"coords": [[x, y], ...], "bezierDirs": [[lenPrev, lenNext, dirAng], ...]};
// field "closed" of the element.
bool AppendSpline(const API_Element& element, std::vector<Archicad::SymbolPrimitive>& out) {
    API_ElementMemo memo;
    const GSErrCode err = HostGetElementMemo(element.header.guid, &memo, APIMemoMask_AllData);
    std::vector<Point2D> points;
    std::vector<SplineDirection> directions;
    if (err == NoError) {
        const Host::Value& data = memo.parts["allData"];
        for (const Host::Value& c : data["coords"].AsArray()) {
            points.push_back({c.At(0).AsNumber(), c.At(1).AsNumber()});
        }
        for (const Host::Value& d : data["bezierDirs"].AsArray()) {
            directions.push_back({d.At(0).AsNumber(), d.At(1).AsNumber(), d.At(2).AsNumber()});
        }
    }
    // Disposed before the points are used, since points and directions already hold their own
    // copies of the memo values.
    HostDisposeElementMemo(&memo);
    // Without points, AppendSplinePoints is never reached and the caller counts the spline as
    // ignored.
    if (err != NoError || points.empty()) {
        return false;
    }
    // The closed flag comes from the element's fields, not from the memo.
    return AppendSplinePoints(points, directions, element.fields["closed"].AsBool(), out);
}

// A missing radius or axis ratio falls back to 1.0, and a missing angle falls back to 0.
ArcGeometry ArcOf(const API_Element& element) {
    const Host::Value& f = element.fields;
    ArcGeometry arc;
    arc.centre = {f["x"].AsNumber(), f["y"].AsNumber()};
    arc.radius = f["r"].AsNumber(1.0);
    arc.mainAxisAngle = f["mainAxisDir"].AsNumber();
    arc.axisRatio = f["ratio"].AsNumber(1.0);
    arc.beginAngle = f["begAng"].AsNumber();
    arc.endAngle = f["endAng"].AsNumber();
    arc.reflected = f["reflected"].AsBool();
    arc.wholeCircle = f["whole"].AsBool();
    return arc;
}

} // namespace

// Falls back to "tipo " plus the numeric type id when the lookup fails or gives empty text, so
// every count entry has a non-empty key.
std::string ElementTypeText(const API_Element& element) {
    GS::UniString name;
    if (HostGetElementTypeName(element.header.typeID, &name) == NoError) {
        std::string text = Archicad::ToUtf8(name);
        if (!text.empty()) {
            return text;
        }
    }
    return "tipo " + std::to_string(element.header.typeID);
}

// Each entry is written as " <count> <name>;". std::map iterates in key order, so names come out
// sorted by byte order. For example, read {"Arc":1,"Line":2} with nothing ignored gives "...lidos:
// 1 Arc; 2 Line; ignorados:".
std::string DrawingCountsLine(const std::map<std::string, std::int32_t>& read,
                              const std::map<std::string, std::int32_t>& ignored) {
    std::string line = "Desenho selecionado - lidos:";
    for (const auto& [name, count] : read) {
        line += std::string(" ") + std::to_string(count) + " " + name + ";";
    }
    line += " ignorados:";
    for (const auto& [name, count] : ignored) {
        line += std::string(" ") + std::to_string(count) + " " + name + ";";
    }
    return line;
}

void CaptureSelectedDrawing(const std::vector<API_Element>& selected, std::vector<Archicad::SymbolPrimitive>& drawing,
                            std::int32_t& ignored) {
    // Both outputs are reset first, so they reflect only this selection.
    drawing.clear();
    ignored = 0;
    std::map<std::string, std::int32_t> readCounts;
    std::map<std::string, std::int32_t> ignoredCounts;
    for (const API_Element& element : selected) {
        const API_ElemTypeID type = element.header.typeID;
        // Skipped before any counting, so objects and lamps add neither to ignored nor to either
        // map.
        if (type == API_ObjectID || type == API_LampID) {
            continue;
        }
        // Size before this element; compared after the switch to tell whether the element added
        // any primitive.
        const std::size_t before = drawing.size();
        bool skipped = false;
        switch (type) {
        case API_LineID: {
            const Host::Value& f = element.fields;
            drawing.push_back(Archicad::MakeSymbolLine(f["begX"].AsNumber(), f["begY"].AsNumber(), f["endX"].AsNumber(),
                                                       f["endY"].AsNumber()));
            break;
        }
        case API_ArcID:
        case API_CircleID:
            AppendArcPrimitives(ArcOf(element), type == API_CircleID, drawing);
            break;
        case API_PolyLineID: {
            PolygonData data;
            if (!ReadPolygon(element.header.guid, data)) {
                skipped = true;
                break;
            }
            // The whole polyline, vertices 1 through coords.size(), with every arc record passed
            // along.
            AppendPolylineLines(PolyContourPoints(data.coords, data.arcs, static_cast<std::int32_t>(data.arcs.size()),
                                                  1, static_cast<std::int32_t>(data.coords.size())),
                                drawing);
            break;
        }
        case API_HatchID: {
            PolygonData data;
            if (!ReadPolygon(element.header.guid, data)) {
                skipped = true;
                break;
            }
            AppendFillPrimitives(data.coords, data.contourEnds, data.arcs, drawing);
            break;
        }
        case API_SplineID:
            skipped = !AppendSpline(element, drawing);
            break;
        default:
            skipped = true;
            break;
        }
        const std::string name = ElementTypeText(element);
        if (skipped) {
            ++ignored;
            ++ignoredCounts[name];
        } else {
            // An element that was read but produced no primitives still creates its map entry with
            // count 0, so it appears in the line as "0 name;".
            readCounts[name] += drawing.size() > before ? 1 : 0;
        }
    }
    // An empty selection logs nothing.
    if (!selected.empty()) {
        Log::Report(DrawingCountsLine(readCounts, ignoredCounts));
    }
}

} // namespace Kandelor::Commands
