/*
 * Reads the luminaires and wall switches of the active storey into editable rows, lets the
 * circuits dialog change them, and on Apply writes the changed rows back as library-part
 * parameters. It then replaces the storey's indication lines on the circuit layer with newly drawn
 * arcs. RunCircuits builds the rows in the same order as the collected elements, so ApplyCircuits
 * pairs row i with element i by index alone. All writes run inside one undoable step, and the
 * first host error stops the remaining writes and is returned. The line settings are saved before
 * that step runs, so they persist even when applying fails.
 */
#include "Documentation/CircuitsCommand.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Documentation/CircuitDialog.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Simulation/ProjectLuminaires.hpp"

#include "api/DrawingFields.hpp"
#include "api/ElementFields.hpp"
#include "api/ParameterSessions.hpp"
#include "api/Report.hpp"
#include "api/Storeys.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"

#include <algorithm>
#include <cstring>
#include <exception>

namespace Kandelor::Commands {

// Kind 1 makes SetElementParameters send the text; the number field stays 0.
ParameterEdit TextParameterEdit(const std::string& name, const std::string& text) {
    return {name, 1, 0.0, Archicad::ToUniString(text)};
}

// Kind 0 makes SetElementParameters send the number; the text stays empty.
ParameterEdit NumberParameterEdit(const std::string& name, double value) {
    return {name, 0, value, GS::UniString()};
}

// Returns storey index 0 when the storey settings cannot be read, so callers always get an index.
std::int16_t CurrentStoreyIndex() {
    API_StoryInfo info;
    return HostGetStoreySettings(&info) == NoError ? info.actStory : std::int16_t(0);
}

// Reads the element, opens a parameter session for its type and guid, and applies each edit by
// name. It then reads back the resulting parameter list and stores it in the element through a
// memo. Every return after the session opens closes it first. With updateSize the element's a and
// b are copied from the session result and become the change mask; otherwise only libInd is
// masked.
GSErrCode SetElementParameters(const API_Guid& guid, const std::vector<ParameterEdit>& edits, bool updateSize) {
    API_Element element;
    element.header.guid = guid;
    if (GSErrCode err = HostGetElement(&element); err != NoError) {
        return err;
    }
    if (GSErrCode err = HostOpenParameters({element.header.typeID, guid}); err != NoError) {
        return err;
    }
    for (const ParameterEdit& edit : edits) {
        API_ChangeParamType change;
        // Copies at most API_NameLen - 1 bytes of the name.
        std::strncpy(change.name, edit.name.c_str(), API_NameLen - 1);
        // uStrValue points into this buffer, so it must stay alive until HostChangeParameter below
        // has returned.
        const std::u16string units = edit.text.ToUStr();
        if (edit.kind == 1) {
            change.uStrValue = units.c_str();
        } else {
            change.realValue = edit.number;
        }
        if (GSErrCode err = HostChangeParameter(change); err != NoError) {
            // Closes the session before returning, so a failed edit does not leave it open.
            HostCloseParameters();
            return err;
        }
    }
    API_GetParamsType act;
    const GSErrCode read = HostGetActParameters(&act);
    // The session is closed before the read result is checked, so it closes on both paths.
    HostCloseParameters();
    if (read != NoError) {
        return read;
    }
    API_ElementMemo memo;
    memo.params = act.params;
    std::vector<std::string> mask{"libInd"};
    if (updateSize) {
        element.fields["a"] = act.a;
        element.fields["b"] = act.b;
        mask = {"a", "b"};
    }
    const GSErrCode err = HostChangeElement(element, mask, &memo, APIMemoMask_AddPars);
    // The parameter handle from HostGetActParameters is released whether or not the change
    // succeeded.
    HostDisposeAddPars(&act.params);
    return err;
}

// Sends the plate shape and, for each of the six module positions, its type, circuit and power: 2
// + 6 × 3 = 20 edits. updateSize is true so the object's a and b follow the new plate.
GSErrCode WriteSwitchParameters(const API_Guid& guid, const SwitchPlate& plate) {
    std::vector<ParameterEdit> edits{NumberParameterEdit("iBoxSize", plate.iBoxSize),
                                     NumberParameterEdit("iTypePlate", plate.iTypePlate)};
    for (std::int32_t i = 0; i < 6; ++i) {
        edits.push_back(NumberParameterEdit(ModuleParameterName("iTypeModul", i), plate.modules[i].type));
        edits.push_back(TextParameterEdit(ModuleParameterName("Circuit", i), plate.modules[i].circuit));
        edits.push_back(TextParameterEdit(ModuleParameterName("Potency", i), plate.modules[i].power));
    }
    return SetElementParameters(guid, edits, true);
}

// Collects every line and arc whose layer and storey both match, then deletes them in one call.
// Elements that cannot be read are skipped. removed is set to the number found even if the
// deletion then fails.
GSErrCode DeleteCircuitLines(API_AttributeIndex layer, std::int16_t storey, std::int32_t& removed) {
    std::vector<API_Guid> doomed;
    for (API_ElemTypeID type : {API_LineID, API_ArcID}) {
        std::vector<API_Guid> guids;
        HostGetElementList(type, &guids);
        for (const API_Guid& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            if (HostGetElement(&element) == NoError && element.header.layer == layer &&
                element.header.floorInd == storey) {
                doomed.push_back(guid);
            }
        }
    }
    removed = static_cast<std::int32_t>(doomed.size());
    // Skips the host delete call entirely when nothing matched.
    return doomed.empty() ? NoError : HostDeleteElements(doomed);
}

// Draws one arc over the chord, bulging by rise. A chord shorter than 0.001 returns NoError
// without drawing, and drawn then stays unchanged. drawn grows only when the host creates the arc.
GSErrCode CreateCircuitArc(const IndicationChord& chord, std::int16_t storey, API_AttributeIndex layer,
                           API_AttributeIndex lineType, std::int32_t pen, double rise, std::int32_t& drawn) {
    if (SegmentLength(chord) < 0.001) {
        return NoError;
    }
    API_Element element;
    element.header.typeID = API_ArcID;
    // Starts from the Arc tool defaults, so every field not set below keeps the tool's current
    // value.
    if (GSErrCode err = HostGetElementDefaults(&element, nullptr); err != NoError) {
        return err;
    }
    element.header.floorInd = storey;
    element.header.layer = layer;
    const CircuitArc geometry = ArcFromChord(chord, rise);
    API_ArcType arc = ElementFields::GetArc(element);
    arc.pen = static_cast<std::int16_t>(pen);
    arc.ltypeInd = lineType;
    arc.x = geometry.centre.x;
    arc.y = geometry.centre.y;
    arc.r = geometry.radius;
    arc.begAng = geometry.beginAngle;
    arc.endAng = geometry.endAngle;
    // Ratio 1 and a zero main axis make the arc circular; whole = false keeps only the part
    // between begAng and endAng.
    arc.ratio = 1.0;
    arc.mainAxisDir = 0.0;
    arc.reflected = false;
    arc.whole = false;
    ElementFields::SetArc(element, arc);
    const GSErrCode err = HostCreateElement(&element, nullptr);
    if (err == NoError) {
        ++drawn;
    }
    return err;
}

namespace {

// Tallies reported after Apply: rows written, arcs drawn and old lines deleted.
struct ApplyCounts {
    std::int32_t luminaires = 0;
    std::int32_t switches = 0;
    std::int32_t drawn = 0;
    std::int32_t removed = 0;
};

// Runs in this order: luminaire circuits, switch plates, layer made and shown, old lines deleted,
// luminaire arcs, then switch arcs. Unchanged rows are skipped. Any error returns at once, and
// counts keep the work done up to then.
GSErrCode ApplyCircuits(const CircuitAssignments& rows, const std::vector<Archicad::CircuitLuminaire>& luminaires,
                        const std::vector<SwitchObject>& switches, const CircuitLineSettings& settings,
                        std::int16_t storey, ApplyCounts& counts) {
    for (std::size_t i = 0; i < rows.luminaires.size(); ++i) {
        if (!rows.luminaires[i].changed) {
            continue;
        }
        // Only the kdCircuit text is written; updateSize is false, so the luminaire's size is left
        // alone.
        if (GSErrCode err = SetElementParameters(luminaires[i].guid,
                                                 {TextParameterEdit("kdCircuit", rows.luminaires[i].circuit)}, false);
            err != NoError) {
            return err;
        }
        ++counts.luminaires;
    }
    for (std::size_t i = 0; i < rows.switches.size(); ++i) {
        if (!rows.switches[i].changed) {
            continue;
        }
        if (GSErrCode err = WriteSwitchParameters(switches[i].guid, rows.switches[i].plate); err != NoError) {
            return err;
        }
        ++counts.switches;
    }
    API_AttributeIndex layer = 0;
    if (GSErrCode err = Archicad::EnsureLayer(kCircuitLayerName, layer); err != NoError) {
        return err;
    }
    Archicad::ShowLayer(layer);
    // Old lines are removed on every Apply, even when no row changed. Example: 5 old lines and 3
    // new arcs are reported as 3 lines "no lugar de 5".
    if (GSErrCode err = DeleteCircuitLines(layer, storey, counts.removed); err != NoError) {
        return err;
    }
    API_AttributeIndex lineType = Archicad::EnsureCircuitLineType();
    // Uses line type index 1 when EnsureCircuitLineType returns 0.
    if (lineType == 0) {
        lineType = 1;
    }
    // The chords come from the edited rows, so the drawn lines match what the dialog showed.
    const IndicationChords chords = CircuitChords(rows);
    // With both join flags off, the old lines are still deleted and nothing is drawn.
    if (settings.joinLuminaires) {
        for (const IndicationChord& chord : chords.luminaireChords) {
            if (GSErrCode err = CreateCircuitArc(chord, storey, layer, lineType, settings.luminairePen,
                                                 settings.arcRise, counts.drawn);
                err != NoError) {
                return err;
            }
        }
    }
    if (settings.joinSwitches) {
        for (const IndicationChord& chord : chords.switchChords) {
            if (GSErrCode err = CreateCircuitArc(chord, storey, layer, lineType, settings.switchPen, settings.arcRise,
                                                 counts.drawn);
                err != NoError) {
                return err;
            }
        }
    }
    return NoError;
}

// Builds the rows, shows the dialog, and applies the result in one undoable step, then shows the
// session report.
void RunCircuits() {
    Log::BeginCommandLog("circuitos e interruptores");
    FloorPlanGuard guard;
    if (!guard.Switched()) {
        Log::ReportAlert("A Planta Baixa nao pode ser ativada.");
        return;
    }
    const std::int16_t storey = CurrentStoreyIndex();
    const std::vector<API_Guid> selection = Archicad::SelectedElementGuids();
    auto isSelected = [&](const API_Guid& guid) {
        return std::find(selection.begin(), selection.end(), guid) != selection.end();
    };
    const std::vector<Archicad::CircuitLuminaire> luminaires = Archicad::CollectCircuitLuminaires({storey});
    const std::vector<SwitchObject> switches = CollectSwitches(storey);
    if (luminaires.empty() && switches.empty()) {
        Log::ReportAlert("Nenhuma luminaria Solvane neste pavimento, e nenhum interruptor Electrical Switch BRA.");
        return;
    }
    CircuitAssignments rows;
    std::int32_t selectedLuminaires = 0;
    std::int32_t oldParts = 0;
    // Rows are appended in the order of luminaires, which is the order ApplyCircuits relies on for
    // the element guid of each row.
    for (const Archicad::CircuitLuminaire& l : luminaires) {
        CircuitLuminaire row;
        row.points = l.points;
        row.circuit = l.circuit;
        row.selected = isSelected(l.guid);
        row.hasCircuitParameter = l.hasCircuit;
        selectedLuminaires += row.selected ? 1 : 0;
        // Counts selected luminaires that lack the circuit parameter; only those selected are
        // mentioned in the header.
        oldParts += row.selected && !row.hasCircuitParameter ? 1 : 0;
        rows.luminaires.push_back(std::move(row));
    }
    std::int32_t selectedSwitches = 0;
    for (const SwitchObject& s : switches) {
        CircuitSwitch row;
        row.position = {s.position.x, s.position.y};
        row.plate.iBoxSize = s.boxSize;
        row.plate.iTypePlate = s.plateType;
        row.plate.modules = s.modules;
        row.selected = isSelected(s.guid);
        selectedSwitches += row.selected ? 1 : 0;
        rows.switches.push_back(std::move(row));
    }
    std::string header = Archicad::ToUtf8(Archicad::StoreyName(storey)) +
                         ". Selecionados na planta: " + std::to_string(selectedLuminaires) + " luminaria(s) e " +
                         std::to_string(selectedSwitches) +
                         " interruptor(es). Nada muda no projeto ate clicar em Aplicar.";
    if (oldParts >= 1) {
        header += std::string(" ") + std::to_string(oldParts) +
                  " luminaria(s) de peca antiga, sem o parametro de circuito: gere a peca de novo.";
    }
    // The dialog lives in its own scope and is destroyed before anything is written. Cancel
    // returns without saving the settings.
    CircuitAssignments edited;
    CircuitLineSettings settings = LoadCircuitLineSettings();
    {
        CircuitDialog dialog(rows, settings, Archicad::ToUniString(header));
        if (!dialog.Invoke()) {
            return;
        }
        edited = dialog.Assignments();
        settings = dialog.Settings();
    }
    SaveCircuitLineSettings(settings);
    ApplyCounts counts;
    // An exception inside the step becomes APIERR_GENERAL, so the undoable step still receives an
    // error code.
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: circuitos e interruptores", [&]() -> GSErrCode {
        try {
            return ApplyCircuits(edited, luminaires, switches, settings, storey, counts);
        } catch (const std::exception& e) {
            Log::Report(std::string("EXCECAO ao aplicar os circuitos: ") + e.what());
            return APIERR_GENERAL;
        }
    });
    if (err == NoError) {
        std::string line = std::to_string(counts.luminaires) + " luminaria(s) e " + std::to_string(counts.switches) +
                           " interruptor(es) alterado(s); " + std::to_string(counts.drawn) + " linha(s) na camada \"" +
                           kCircuitLayerName + "\"";
        // Example: 4 luminaires, 1 switch, 6 lines and no old lines gives "... 6 linha(s) na
        // camada \"Solvane - Circuitos\"." with a full stop.
        line += counts.removed == 0 ? "." : ", no lugar de " + std::to_string(counts.removed) + " anterior(es).";
        Log::Report(line);
    } else {
        Log::CheckApiError("Aplicar os circuitos", err);
    }
    // The session report is shown after both success and failure.
    HostShowSessionReport();
}

} // namespace

// Catches exceptions thrown while reading and in the dialog; those thrown while applying are
// already caught inside the undoable step.
void ManageCircuits() {
    try {
        RunCircuits();
    } catch (const std::exception& e) {
        Log::ReportAlert(std::string("EXCECAO em circuitos e interruptores: ") + e.what());
    }
}

} // namespace Kandelor::Commands
