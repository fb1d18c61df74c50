/*
 * Measures how model positions map to drawing coordinates in the active section, elevation or
 * interior elevation. Objects and lamps are first collected, each at the drawn centre of its
 * hotspots, while that view is active. The floor plan is then activated to read the cut line and
 * each parent's 3D bounds, whose centres are projected onto the line. Straight lines are fitted
 * from distance along the line to drawing x and from model Z to drawing y. Back in the view,
 * crosses are drawn at the predicted spots and the report file is written.
 */
#include "Diagnostics/SectionDiagnosis.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"

#include "api/DrawingFields.hpp"
#include "api/ElementBounds.hpp"
#include "api/ElementFields.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Diagnostics {

namespace {

using Commands::FormatFixed;
// The layer is searched for by this name, so later runs reuse the same layer.
constexpr const char* TestLayerName = "Solvane - Teste corte";

std::string F3(double value) {
    return FormatFixed(value, 3);
}

// Only these three window types have a cut line to measure against.
bool IsSectionType(API_WindowTypeID type) {
    return type == APIWind_SectionID || type == APIWind_ElevationID || type == APIWind_InteriorElevationID;
}

// The objects and lamps seen in the active drawing, each at the centre of its hotspots.
std::vector<SeenElement> SeenObjects() {
    // The drawn position is the centre of the hotspots' bounding box: hotspots (0, 0) and (2, 1)
    // give (1, 0.5). `along` and `height` start at 0 and are filled from the floor plan later.
    // Section elements whose parent is not an object or lamp, or that have no hotspots, are
    // skipped.
    std::vector<SeenElement> seen;
    std::vector<API_Guid> list;
    if (HostGetElementList(API_SectElemID, &list) != NoError)
        return seen;
    for (const API_Guid& guid : list) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError)
            continue;
        const API_SectElemType sectElem = ElementFields::GetSectElem(element);
        if (sectElem.parentType != API_ObjectID && sectElem.parentType != API_LampID)
            continue;
        std::vector<API_Coord> hotspots;
        if (HostGetElementHotspots(guid, &hotspots) != NoError || hotspots.empty())
            continue;
        double xMin = 1e30, xMax = -1e30, yMin = 1e30, yMax = -1e30;
        for (const API_Coord& c : hotspots) {
            xMin = std::min(xMin, c.x), xMax = std::max(xMax, c.x);
            yMin = std::min(yMin, c.y), yMax = std::max(yMax, c.y);
        }
        seen.push_back({sectElem.parentGuid, 0.0, 0.0, (xMin + xMax) / 2, (yMin + yMax) / 2});
    }
    return seen;
}

// The cut line's points in plan, from the element that defines the view; empty when they cannot be read.
std::vector<API_Coord> CutLinePoints(const API_Guid& marker) {
    // Copies the x, y of each point in the marker data's line, then disposes the memo. Any read
    // failure gives an empty list.
    std::vector<API_Coord> points;
    API_Element element;
    element.header.guid = marker;
    if (HostGetElement(&element) != NoError)
        return points;
    API_ElementMemo memo;
    if (HostGetElementMemo(marker, &memo, APIMemoMask_MarkerData) != NoError)
        return points;
    const Host::Value& line = memo.parts["markerData"]["line"];
    for (std::size_t i = 0; i < line.Size(); ++i)
        points.push_back({line.At(i).At(0).AsNumber(), line.At(i).At(1).AsNumber()});
    HostDisposeElementMemo(&memo);
    return points;
}

// Finds the test layer or creates it, and unhides it when found hidden so the crosses can be seen.
// Each cross is two 0.3 m lines centred on (along, height). A 1 m vertical line marks x = 0. Only
// a failure to create the layer is returned; line creation results are not checked.
GSErrCode DrawCrosses(const std::vector<SeenElement>& measured) {
    API_AttributeHeader header;
    header.typeID = API_LayerID;
    header.name = TestLayerName;
    API_AttributeIndex layer = 0;
    if (HostSearchAttribute(&header) == NoError) {
        layer = header.index;
        API_Attribute attribute;
        attribute.header = header;
        if (HostGetAttribute(&attribute) == NoError && (attribute.header.flags & APILay_Hidden) != 0) {
            attribute.header.flags &= ~APILay_Hidden;
            HostModifyAttribute(&attribute, nullptr);
        }
    } else {
        API_Attribute attribute;
        attribute.header.typeID = API_LayerID;
        attribute.header.name = TestLayerName;
        if (const GSErrCode err = HostCreateAttribute(&attribute, nullptr); err != NoError)
            return err;
        layer = attribute.header.index;
    }
    for (const SeenElement& e : measured) {
        CreateLine(e.along - 0.15, e.height, e.along + 0.15, e.height, layer);
        CreateLine(e.along, e.height - 0.15, e.along, e.height + 0.15, layer);
    }
    CreateLine(0.0, 0.0, 0.0, 1.0, layer);
    return NoError;
}

} // namespace

// A least-squares line y = a + b·x over the first min(xs, ys) pairs. It fails with fewer than two
// pairs or when all xs are equal, which makes d zero. Example: xs {0, 2}, ys {1, 5} give d = 2·4 −
// 4 = 4, b = (2·10 − 2·6)/4 = 2 and a = (6 − 2·2)/2 = 1. The largest residual is the biggest
// absolute gap between the line and a point.
LineFit FitLine(const std::vector<double>& xs, const std::vector<double>& ys) {
    LineFit fit;
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n < 2)
        return fit;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += xs[i], sy += ys[i], sxx += xs[i] * xs[i], sxy += xs[i] * ys[i];
    }
    const double d = double(n) * sxx - sx * sx;
    if (std::fabs(d) < 1e-12)
        return fit;
    fit.b = (double(n) * sxy - sx * sy) / d;
    fit.a = (sy - fit.b * sx) / double(n);
    for (std::size_t i = 0; i < n; ++i)
        fit.largestResidual = std::max(fit.largestResidual, std::fabs(fit.b * xs[i] + fit.a - ys[i]));
    fit.ok = true;
    return fit;
}

// Starts from the line tool's defaults and only sets the layer and end points. A failure to read
// defaults or to create the line is dropped without notice.
void CreateLine(double x1, double y1, double x2, double y2, API_AttributeIndex layer) {
    API_Element line;
    line.header.typeID = API_LineID;
    if (HostGetElementDefaults(&line, nullptr) != NoError)
        return;
    line.header.layer = layer;
    API_LineType fields = ElementFields::GetLine(line);
    fields.begX = x1, fields.begY = y1, fields.endX = x2, fields.endY = y2;
    ElementFields::SetLine(line, fields);
    HostCreateElement(&line, nullptr);
}

// Reports success only when a path came back, and empties the list either way.
bool WriteSectionReport(ReportLineList& lines) {
    const bool written = !WriteDiagnosticFile(lines, "diagnostico_corte.txt").empty();
    lines.clear();
    return written;
}

void DiagnoseActiveSection() {
    ReportLineList lines;
    // The file of an earlier run stays when this one ends before measuring anything.
    auto stopEarly = [](const std::string& alert) {
        Log::ReportAlert(alert);
        Log::Report("O arquivo diagnostico_corte.txt anterior foi mantido.");
    };
    API_WindowInfo window;
    if (HostGetCurrentWindow(&window) != NoError || !IsSectionType(window.typeID)) {
        stopEarly("Abra um Corte, Elevacao ou Elevacao Interior e rode o diagnostico com ele ativo.");
        return;
    }
    API_DatabaseDetails details;
    if (HostGetDatabaseInfo(&window, &details) != NoError) {
        stopEarly("Nao foi possivel ler a janela ativa.");
        return;
    }
    ReportLine(lines, "--- Diagnostico do corte: " + ToLocalText(details.name));
    // Section elements belong to the active view, so they must be read before switching to the
    // floor plan.
    std::vector<SeenElement> seen = SeenObjects();

    API_WindowInfo floorPlan;
    floorPlan.typeID = APIWind_FloorPlanID;
    // The marker data and element bounds are read with the floor plan active. If it cannot be
    // activated, the lines gathered so far are still written.
    if (HostChangeWindow(&floorPlan) != NoError) {
        Log::ReportAlert("Nao foi possivel ativar a Planta Baixa.");
        if (!WriteSectionReport(lines))
            Log::Report("Nao foi possivel gravar o arquivo do diagnostico.");
        return;
    }
    const std::vector<API_Coord> points = CutLinePoints(details.linkedElement);
    if (!points.empty()) {
        ReportLine(lines, "linha de corte: " + std::to_string(points.size()) + " ponto(s)");
        for (std::size_t i = 0; i < points.size() && i < 6; ++i)
            ReportLine(lines, "  ponto " + std::to_string(i) + ": (" + F3(points[i].x) + ", " + F3(points[i].y) + ")");
    }
    // Only the first two points set the origin and the unit direction. With fewer points, or a
    // zero length, the direction stays (1, 0).
    const bool hasLine = points.size() >= 2;
    double x0 = 0, y0 = 0, length = 0, dx = 1, dy = 0;
    if (hasLine) {
        x0 = points[0].x, y0 = points[0].y;
        length = std::hypot(points[1].x - x0, points[1].y - y0);
        if (length > 0)
            dx = (points[1].x - x0) / length, dy = (points[1].y - y0) / length;
    }
    int counted = 0;
    for (SeenElement& e : seen) {
        API_Element parent;
        parent.header.guid = e.parent;
        API_Box3D box;
        if (HostGetElement(&parent) == NoError && HostCalcElementBounds(e.parent, &box) == NoError) {
            const double cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
            // `along` is the bounds centre projected onto the line from point 0. With the origin
            // at (0, 0), direction (1, 0) and centre (3, 4), `along` is 3. `height` is the middle
            // of the bounds' Z range.
            e.along = (cx - x0) * dx + (cy - y0) * dy;
            e.height = (box.zMin + box.zMax) / 2;
            ++counted;
        } else {
            // A nil parent marks an element whose parent could not be measured, and the later loop
            // skips it.
            e.parent = API_Guid{};
        }
    }
    // Returns to the section so that the crosses are drawn in its drawing coordinates; the result
    // of the switch is not checked.
    HostChangeWindow(&window);

    // Without a cut line no projection is possible, but the lines gathered so far are still shown
    // and written.
    if (!hasLine) {
        Log::ReportAlert("Nao foi possivel ler a linha de corte do elemento do corte.");
        HostShowSessionReport();
        if (!WriteSectionReport(lines))
            Log::Report("Nao foi possivel gravar o arquivo do diagnostico.");
        return;
    }
    ReportLine(lines, "comprimento da linha: " + F3(length) + " m, direcao (" + F3(dx) + ", " + F3(dy) + ")");
    ReportLine(lines, std::to_string(counted) + " objeto(s)/luminaria(s) visto(s) no corte");
    std::vector<SeenElement> measured;
    std::vector<double> along, height, drawX, drawY;
    for (const SeenElement& e : seen) {
        if (e.parent == API_Guid{})
            continue;
        measured.push_back(e);
        along.push_back(e.along), height.push_back(e.height), drawX.push_back(e.drawX), drawY.push_back(e.drawY);
        // Only the first 12 are listed, while every measured element feeds the fits.
        if (measured.size() <= 12)
            ReportLine(lines, "  previsto (" + F3(e.along) + ", " + F3(e.height) + ")  desenho (" + F3(e.drawX) + ", " +
                                  F3(e.drawY) + ")");
    }
    const LineFit fx = FitLine(along, drawX);
    ReportLine(lines, fx.ok ? "AJUSTE x: desenho = " + F3(fx.a) + " + " + F3(fx.b) +
                                  " * distancia na linha  (maior residuo " + F3(fx.largestResidual) + " m)"
                            : "AJUSTE x: precisa de 2 objetos em posicoes diferentes ao longo da linha");
    // The fit fails when all heights are equal or only one element was measured. In that case the
    // offset from the first element alone is reported.
    const LineFit fy = FitLine(height, drawY);
    if (fy.ok)
        ReportLine(lines, "AJUSTE y: desenho = " + F3(fy.a) + " + " + F3(fy.b) + " * Z do modelo  (maior residuo " +
                              F3(fy.largestResidual) + " m)");
    else if (!measured.empty())
        ReportLine(lines,
                   "AJUSTE y: alturas iguais; desenho - Z = " + F3(measured[0].drawY - measured[0].height) + " m");

    // The crosses are drawn inside one undoable step, so a single undo removes them and the layer
    // changes.
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: teste de coordenadas do corte",
                                                     [&]() -> GSErrCode { return DrawCrosses(measured); });
    if (err == NoError)
        ReportLine(lines, "cruzes desenhadas na camada \"Solvane - Teste corte\" onde a hipotese H1 poe cada objeto; "
                          "uma linha vertical de 1 m marca x = 0 (inicio da linha de corte)");
    else
        ReportLine(lines, "Desenhar as cruzes de teste no corte falhou: " + Log::ApiErrorName(err));
    // The session report is shown before the file is written, so the lines are visible even if
    // writing fails.
    HostShowSessionReport();
    if (!WriteSectionReport(lines))
        Log::Report("Nao foi possivel gravar o arquivo do diagnostico.");
}

} // namespace Kandelor::Diagnostics
