/*
 * Dimensions the luminaires of every room: it switches to the floor plan, reads the zones and the
 * luminaires of their storeys, hands each luminaire point to a zone on its storey, and asks for
 * the style in a dialog that can loop through the host's dimension tool settings. Then one
 * undoable step removes the earlier dimensions and lines of those rooms from the dimension layer
 * and creates the axis lines and chains. DimensionZoneEntry carries a zone and its points through
 * assignment, removal and creation. DimensionCounts gathers what the step did, for the report that
 * follows it.
 */
#include "Documentation/DimensionsCommand.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Documentation/DimensionDialog.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Simulation/ProjectLuminaires.hpp"

#include "api/DimensionFields.hpp"
#include "api/DrawingFields.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"
#include "api/ToolSettingsDialog.hpp"
#include "api/Undo.hpp"

#include <algorithm>
#include <exception>
#include <set>

namespace Kandelor::Commands {

namespace {

// An entry matches only on the same storey, so zones on other storeys never match even where their
// outlines overlap in plan.
bool InAnyEntry(const std::vector<DimensionZoneEntry>& entries, std::int16_t storey, Simulation::Point2D p) {
    for (const DimensionZoneEntry& e : entries) {
        if (e.zone.storey == storey && Simulation::PointInPolygon(e.zone.outline, p)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Only dimensions and lines on the given layer are candidates, and elements the host cannot read
// are skipped. `removed` is set from the queued list before the delete call, so it holds that
// count even when the deletion fails.
GSErrCode RemoveEarlierDimensions(const std::vector<DimensionZoneEntry>& entries, API_AttributeIndex layer,
                                  std::int32_t& removed) {
    std::vector<API_Guid> doomed;
    for (API_ElemTypeID type : {API_DimensionID, API_LineID}) {
        std::vector<API_Guid> guids;
        HostGetElementList(type, &guids);
        for (const API_Guid& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            if (HostGetElement(&element) != NoError || element.header.layer != layer) {
                continue;
            }
            const std::int16_t storey = element.header.floorInd;
            bool inside = false;
            if (type == API_DimensionID) {
                const API_DimensionType d = ElementFields::GetDimension(element);
                // Only the reference coordinate places a chain: the points it measures may lie on a wall shared
                // with a neighbour, whose chains must stay when only this room is redone.
                inside = InAnyEntry(entries, storey, {d.refX, d.refY});
            } else {
                const API_LineType l = ElementFields::GetLine(element);
                // A line counts as the room's by its midpoint, e.g. (0,0)–(4,0) is tested at
                // (2,0).
                inside = InAnyEntry(entries, storey, {(l.begX + l.endX) / 2.0, (l.begY + l.endY) / 2.0});
            }
            if (inside) {
                doomed.push_back(guid);
            }
        }
    }
    removed = static_cast<std::int32_t>(doomed.size());
    // With nothing to delete the host is not called.
    return doomed.empty() ? NoError : HostDeleteElements(doomed);
}

// Starts from the host's default line and overrides the layer, storey, pen and end points. The pen
// is narrowed to 16 bits.
GSErrCode CreateAxisLine(const AxisLine& axis, std::int16_t storey, API_AttributeIndex layer,
                         API_AttributeIndex lineType, std::int32_t pen) {
    API_Element element;
    element.header.typeID = API_LineID;
    if (GSErrCode err = HostGetElementDefaults(&element, nullptr); err != NoError) {
        return err;
    }
    element.header.layer = layer;
    element.header.floorInd = storey;
    API_LineType line = ElementFields::GetLine(element);
    line.pen = static_cast<std::int16_t>(pen);
    line.begX = axis.start.x;
    line.begY = axis.start.y;
    line.endX = axis.end.x;
    line.endY = axis.end.y;
    // A line type of 0 or less keeps the default type; CreateZoneDimensions passes that when the
    // dash-dot type could not be made.
    if (lineType > 0) {
        line.ltypeInd = lineType;
    }
    ElementFields::SetLine(element, line);
    return HostCreateElement(&element, nullptr);
}

// `linePoints` must not be empty and must be at least as long as `referencePoints`. The memo is
// disposed on both the failing and the succeeding path.
GSErrCode CreateDimension(const DimensionChain& chain, std::int16_t storey, API_AttributeIndex layer) {
    API_Element element;
    element.header.typeID = API_DimensionID;
    API_ElementMemo memo;
    if (GSErrCode err = HostGetElementDefaults(&element, &memo); err != NoError) {
        HostDisposeElementMemo(&memo);
        return err;
    }
    element.header.layer = layer;
    element.header.floorInd = storey;
    API_DimensionType d = ElementFields::GetDimension(element);
    d.nDimPoints = static_cast<std::int32_t>(chain.referencePoints.size());
    // The reference coordinate is the middle of the dimension line, e.g. (0,3.3) and (4,3.3) give
    // (2,3.3). RemoveEarlierDimensions tests that same point, so a later run finds this chain
    // inside its room.
    d.refX = (chain.linePoints.front().x + chain.linePoints.back().x) / 2.0;
    d.refY = (chain.linePoints.front().y + chain.linePoints.back().y) / 2.0;
    d.dirX = chain.direction.x;
    d.dirY = chain.direction.y;
    // Points stay where they are given: not tied to elements, not moved by the host.
    d.staticDim = true;
    d.assocElem.clear();
    d.autoArrange = false;
    ElementFields::SetDimension(element, d);
    const API_DimPointSettings defaults = ElementFields::GetDefaultDimPoint(memo);
    std::vector<API_DimPoint> points;
    for (std::size_t i = 0; i < chain.referencePoints.size(); ++i) {
        API_DimPoint p;
        p.baseX = chain.referencePoints[i].x;
        p.baseY = chain.referencePoints[i].y;
        p.posX = chain.linePoints[i].x;
        p.posY = chain.linePoints[i].y;
        p.settings = defaults;
        p.fixedPos = true;
        points.push_back(p);
    }
    ElementFields::SetDimPoints(memo, points);
    const GSErrCode err = HostCreateElement(&element, &memo);
    HostDisposeElementMemo(&memo);
    return err;
}

GSErrCode OpenDimensionToolSettings() {
    const GSErrCode err = HostOpenToolSettingsDialog(API_DimensionID);
    // The user's cancel is passed back without an alert.
    if (err != NoError && err != APIERR_CANCEL) {
        Log::AlertApiError("Abrir as configuracoes da ferramenta Cota", err);
    }
    return err;
}

namespace {

struct DimensionCounts {
    std::int32_t removed = 0;
    std::int32_t axes = 0;
    std::int32_t chains = 0;
    bool dashDot = false;
};

// Layer, removal and line type come first, and `counts.dashDot` is set even when the layer or the
// removal failed. Creation then runs axes before chains for each entry and stops at the first
// element that fails, returning its code to the undoable step.
GSErrCode CreateZoneDimensions(const std::vector<DimensionZoneEntry>& entries, const DimensionOptions& options,
                               const DimensionStyle& style, DimensionCounts& counts) {
    API_AttributeIndex layer = 0;
    GSErrCode err = Archicad::EnsureLayer(kDimensionLayerName, layer);
    if (err == NoError) {
        Archicad::ShowLayer(layer);
        err = RemoveEarlierDimensions(entries, layer, counts.removed);
    }
    // A value of 0 or less means the dash-dot type is not available.
    const API_AttributeIndex dashDot = Archicad::EnsureDashDotLineType();
    counts.dashDot = dashDot > 0;
    if (err != NoError) {
        return err;
    }
    for (const DimensionZoneEntry& entry : entries) {
        if (options.drawAxes) {
            for (const AxisLine& line : BuildZoneAxisLines(entry.zone.outline, entry.points, options)) {
                if (GSErrCode e = CreateAxisLine(line, entry.zone.storey, layer, dashDot, style.axisPen);
                    e != NoError) {
                    return e;
                }
                ++counts.axes;
            }
        }
        if (options.drawDimensions) {
            for (const DimensionChain& chain : BuildZoneDimensions(entry.zone.outline, entry.points, options)) {
                if (GSErrCode e = CreateDimension(chain, entry.zone.storey, layer); e != NoError) {
                    return e;
                }
                ++counts.chains;
            }
        }
    }
    return NoError;
}

void RunDimensions() {
    Log::BeginCommandLog("cotas de luminotecnico");
    // The guard switches to the floor plan; if it cannot, the command ends before anything is
    // read.
    FloorPlanGuard guard;
    if (!guard.Switched()) {
        Log::ReportAlert("A Planta Baixa nao pode ser ativada.");
        return;
    }
    std::vector<std::string> notes;
    const std::vector<Archicad::ProjectZone> zones = Archicad::ZonesForCalculation(notes);
    for (const std::string& note : notes) {
        Log::Report(note);
    }
    if (zones.empty()) {
        Log::ReportAlert("Nenhuma Zona neste pavimento. As cotas partem das paredes do ambiente, lidas da Zona.");
        return;
    }
    // Luminaires are read only from storeys that hold at least one zone.
    std::set<short> storeys;
    for (const Archicad::ProjectZone& z : zones) {
        storeys.insert(z.storey);
    }
    std::vector<Archicad::CircuitLuminaire> luminaires = Archicad::CollectCircuitLuminaires(storeys);
    const std::vector<API_Guid> selection = Archicad::SelectedElementGuids();
    auto isSelected = [&](const Archicad::CircuitLuminaire& l) {
        return std::find(selection.begin(), selection.end(), l.guid) != selection.end();
    };
    // Selecting any luminaire of those storeys limits the command to the selected ones. With none
    // selected, all are kept, whatever else is selected.
    const bool onlySelected = std::any_of(luminaires.begin(), luminaires.end(), isSelected);
    if (onlySelected) {
        std::erase_if(luminaires, [&](const Archicad::CircuitLuminaire& l) { return !isSelected(l); });
    }
    std::vector<DimensionZoneEntry> entries;
    for (const Archicad::ProjectZone& z : zones) {
        entries.push_back({z, {}});
    }
    std::int32_t outside = 0;
    for (const Archicad::CircuitLuminaire& l : luminaires) {
        bool placed = false;
        // Each point goes to the first zone that contains it, and `break` leaves only the zone
        // loop. A luminaire with several points can therefore add points to several zones. It
        // counts as outside only when none of its points lies in a zone.
        for (const Simulation::Point2D& p : l.points) {
            for (DimensionZoneEntry& e : entries) {
                if (e.zone.storey == l.storey && Simulation::PointInPolygon(e.zone.outline, p)) {
                    e.points.push_back(p);
                    placed = true;
                    break;
                }
            }
        }
        outside += placed ? 0 : 1;
    }
    // Zones with no points are dropped, so their earlier dimensions are not removed either.
    std::erase_if(entries, [](const DimensionZoneEntry& e) { return e.points.empty(); });
    if (entries.empty()) {
        Log::ReportAlert("Nenhuma luminaria Solvane dentro das Zonas.");
        return;
    }
    const GS::UniString information = Archicad::ToUniString(
        "Selecione as luminarias e clique em Cotar. Sem luminarias selecionadas, entram todas as das Zonas. Agora: " +
        std::to_string(luminaires.size() - std::size_t(outside)) + " luminaria(s) em " +
        std::to_string(entries.size()) + " ambiente(s).");
    DimensionStyle style = LoadDimensionStyle();
    // After the tool settings the dialog opens again with the style just chosen. A cancel at any
    // point ends the command without saving the style.
    for (;;) {
        DimensionDialog dialog(information, style);
        if (!dialog.Invoke()) {
            return;
        }
        style = dialog.Style();
        if (!dialog.ToolSettingsAsked()) {
            break;
        }
        // Dimensions made with settings other than those the user was setting would not be what was asked for.
        if (const GSErrCode err = OpenDimensionToolSettings(); err != NoError && err != APIERR_CANCEL) {
            HostShowSessionReport();
            return;
        }
    }
    // The style is saved before creation, so it is kept even if creation fails.
    SaveDimensionStyle(style);
    const DimensionDialogValues& values = RememberedDimensionValues();
    DimensionOptions options;
    options.drawAxes = values.axes;
    options.drawDimensions = values.dimensions;
    options.horizontalOffset = values.horizontalOffset;
    options.verticalOffset = values.verticalOffset;
    options.sameAxisTolerance = style.sameAxisTolerance;
    DimensionCounts counts;
    // Exceptions are turned into APIERR_GENERAL inside the step, so they do not escape the host's
    // callback.
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: cotas de luminotecnico", [&]() -> GSErrCode {
        try {
            return CreateZoneDimensions(entries, options, style, counts);
        } catch (const std::exception& e) {
            Log::Report(std::string("EXCECAO ao criar as cotas: ") + e.what());
            return APIERR_GENERAL;
        }
    });
    // The counts are reported only when the whole step succeeded.
    if (err == NoError) {
        std::string line = std::to_string(counts.chains) + " cadeia(s) de cotas e " + std::to_string(counts.axes) +
                           " eixo(s) em " + std::to_string(entries.size()) + " ambiente(s), na camada \"" +
                           kDimensionLayerName + "\"";
        line += counts.removed == 0
                    ? "."
                    : "; " + std::to_string(counts.removed) + " elemento(s) anterior(es) substituido(s).";
        Log::Report(line);
        if (outside > 0) {
            Log::Report(std::to_string(outside) + " luminaria(s) fora das Zonas ficaram sem cota.");
        }
        if (onlySelected) {
            Log::Report("So as luminarias selecionadas foram cotadas; as cotas anteriores destes ambientes foram "
                        "refeitas apenas com elas.");
        }
        if (options.drawAxes && !counts.dashDot) {
            Log::Report("Nao foi possivel criar o tipo de linha \"Solvane - Traco e ponto\": os eixos usam o tipo "
                        "padrao de Linha.");
        }
    } else {
        Log::CheckApiError("Criar as cotas", err);
    }
    HostShowSessionReport();
}

} // namespace

// Catches what RunDimensions lets through outside the undoable step, so an exception ends the
// command with an alert.
void DimensionLuminaires() {
    try {
        RunDimensions();
    } catch (const std::exception& e) {
        Log::ReportAlert(std::string("EXCECAO em cotas de luminotecnico: ") + e.what());
    }
}

} // namespace Kandelor::Commands
