// The lighting views: a luminaire legend on each storey of the Zones, the two layer combinations, a simulation and a
// project view per storey and the 3D lighting view.

#include "Drawing/LightingViews.hpp"
#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Commands/LuminaireLayers.hpp"
#include "Commands/NoLuminaireText.hpp"
#include "Commands/ScheduleRows.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Drawing/ResultRemoval.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/SwitchObjects.hpp"

#include "api/GSGuid.hpp"
#include "api/Report.hpp"
#include "api/Undo.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>

namespace Kandelor::Commands {

namespace {

// Converts UTF-8 text into a GS::UniString; the accented Portuguese titles and cells below are
// passed through it.
GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

struct LegendPlace {
    double x = 0.0, y = 0.0;
};

// Builds one storey's legend. counts maps a schedule row index to that row's amount on the storey,
// so only the types present there get a row, in ascending row index because std::map is ordered.
// The Símbolo column (index 1) gets empty text; its drawing comes from table.symbols, which must
// stay parallel to table.rows.
Archicad::ScheduleTable LegendTable(const ScheduleGrouping& grouping,
                                    const std::vector<Archicad::PlanSymbolDrawing>& symbols,
                                    const std::map<std::int32_t, double>& counts) {
    Archicad::ScheduleTable table;
    table.title = U("Legenda de luminárias");
    table.columns = {{U("Tipo"), 11.0, false},      {U("Símbolo"), 18.0, false}, {U("Modelo"), 60.0, true},
                     {U("Lâmpada"), 50.0, true},    {U("Qtd."), 14.0, false},    {U("Potência (W)"), 24.0, false},
                     {U("Fluxo (lm)"), 21.0, false}};
    table.minRowHeight = 14.0;
    table.symbolColumn = 1;
    for (const auto& [index, amount] : counts) {
        const ScheduleRow& row = grouping.rows[std::size_t(index)];
        // Linear rows show power and flux per metre, with the amount in metres instead of a count:
        // three 1.5 m pieces of one strip type give 4.5 m.
        const std::string unit = row.linear ? "/m" : "";
        // Formats a value to the width of its column, so each cell fits the column it is placed
        // in.
        const auto cell = [&](double value, int decimals, std::size_t column, const std::string& suffix = {}) {
            return ScheduleCell(value, decimals, table.columns[column].width, suffix);
        };
        const std::string amountCell =
            row.linear ? ScheduleMetresCell(amount, table.columns[4].width) : cell(amount, 0, 4);
        // The flux and power the schedule shows, so that both sheets read one value or none.
        table.rows.push_back({U(row.code), GS::UniString(), U(row.model), U(row.lamp.empty() ? "-" : row.lamp),
                              U(amountCell), U(PowerShown(row) ? cell(row.power, 1, 5, unit) : "-"),
                              U(FluxShown(row) ? cell(row.flux, 0, 6, unit) : "-")});
        // A row index past the end of symbols still pushes an empty drawing, so that symbols and
        // rows keep the same length.
        table.symbols.push_back(std::size_t(index) < symbols.size() ? symbols[std::size_t(index)]
                                                                    : Archicad::PlanSymbolDrawing{});
    }
    return table;
}

// The order is fixed: switch to the floor plan, read the zones and their storeys, collect the
// luminaires on those storeys, group them into schedule rows, count per storey, then change the
// project in one undoable step. The views are made only if that step succeeded. All messages are
// held and reported after the step.
void Views() {
    Log::BeginCommandLog("gerar vistas");
    FloorPlanGuard guard;
    if (!guard.Switched()) {
        Log::ReportAlert("A Planta Baixa nao pode ser ativada.");
        return;
    }
    std::vector<std::string> messages;
    std::vector<Archicad::ProjectZone> zones = Archicad::ZonesForCalculation(messages);
    // These storeys limit which luminaires are collected, whose legend layer is cleared and which
    // storeys get a simulation and a project view.
    std::set<short> storeys;
    for (const Archicad::ProjectZone& zone : zones)
        storeys.insert(zone.storey);
    std::set<API_Guid> guids;
    std::vector<Archicad::LuminaireNote> notes;
    std::vector<Simulation::Luminaire> luminaires =
        Archicad::CollectLuminaires(storeys, guids, messages, &notes, Archicad::LuminaireReader::Schedule);
    // The collected messages are reported before the alert. With zones but no luminaires,
    // NoLuminaireText builds the alert from the notes on the luminaires that were left out.
    if (zones.empty() || luminaires.empty()) {
        for (const std::string& message : messages)
            Log::Report(message);
        const std::string none = "Nenhuma Zona com luminarias Solvane ligadas. Selecione as Zonas (ou deixe a selecao "
                                 "vazia para usar as do pavimento atual).";
        Log::ReportAlert(zones.empty() ? none : NoLuminaireText(none, notes, "nas vistas"));
        return;
    }
    const ScheduleGrouping grouping = GroupScheduleRows(luminaires);
    const std::vector<Archicad::PlanSymbolDrawing> symbols = CopySymbolIntoSchedule(luminaires, grouping, messages);
    for (std::string& line : UnshownValueLines(grouping, false))
        messages.push_back(std::move(line));
    const std::vector<API_AttributeIndex> luminaireLayers = LuminaireLayers(luminaires);
    // Switch layers come first, then the luminaire layers. The combined list goes to the layer
    // combinations, while the 3D view receives only the luminaire layers.
    std::vector<API_AttributeIndex> extraLayers = CollectSwitchLayers(storeys);
    extraLayers.insert(extraLayers.end(), luminaireLayers.begin(), luminaireLayers.end());

    std::map<short, std::map<std::int32_t, double>> counts;
    // The storey comes from the element's own floorInd as read from the host, so each luminaire is
    // counted on the storey where it is placed. A luminaire whose guid does not parse, or whose
    // element cannot be read, is left out of every legend.
    for (std::size_t i = 0; i < luminaires.size() && i < grouping.rowOfLuminaire.size(); ++i) {
        std::optional<GS::Guid> guid = GS::ParseGuid(luminaires[i].guidText);
        if (!guid)
            continue;
        API_Element element{};
        element.header.guid = *guid;
        if (HostGetElement(&element) != NoError)
            continue;
        const std::int32_t row = grouping.rowOfLuminaire[i];
        // Linear rows add the piece length and other rows add one per luminaire: pieces of 2.0 m
        // and 0.5 m in one row give 2.5.
        const double weight = grouping.rows[std::size_t(row)].linear ? luminaires[i].pieceLength : 1.0;
        counts[element.header.floorInd][row] += weight;
    }
    std::map<short, Archicad::ScheduleTable> legends;
    for (const auto& [storey, rows] : counts)
        legends[storey] = LegendTable(grouping, symbols, rows);
    // The corner of each storey is the largest maxX and the largest maxY over its zones, which is
    // the top-right corner of the box around them. The legend starts 1.0 to the right of it.
    std::map<short, LegendPlace> places;
    for (const Archicad::ProjectZone& zone : zones) {
        auto [it, inserted] = places.try_emplace(zone.storey, LegendPlace{zone.maxX, zone.maxY});
        if (!inserted) {
            it->second.x = std::max(it->second.x, zone.maxX);
            it->second.y = std::max(it->second.y, zone.maxY);
        }
    }

    Archicad::ResultLayers layers;
    std::vector<std::string> stepLog;
    Archicad::RemovedCounts removedPerType;
    // Layer setup, clearing, drawing and combinations form a single undo step. Any error returned
    // inside ends the step with that error.
    GSErrCode err = Archicad::CallUndoableStep("Solvane: gerar vistas", [&]() -> GSErrCode {
        if (GSErrCode e = Archicad::EnsureResultLayers(layers); e != NoError)
            return e;
        Archicad::DocumentationLayers documentation;
        if (GSErrCode e = Archicad::EnsureDocumentationLayers(documentation); e != NoError)
            return e;
        Archicad::ShowLayer(documentation.luminaireLegend);
        std::uint32_t removed = 0;
        // Old legends on these storeys are removed first. The clear's error is kept in noted and
        // checked before each draw and again after the loop, so it is returned even when no storey
        // has a legend.
        GSErrCode noted = Archicad::ClearLayer(documentation.luminaireLegend, storeys, removed, &removedPerType);
        for (const auto& [storey, table] : legends) {
            if (noted != NoError)
                return noted;
            auto place = places.find(storey);
            // A storey with counts but no entry in places falls back to the point (0, 0).
            const LegendPlace at = place != places.end() ? place->second : LegendPlace{};
            // The plan calculation draws its colour legend from the same corner: the table goes under it.
            const double top = Archicad::TableTopUnderColourLegend(layers.legend, storey, at.x + 1.0, at.y,
                                                                   Archicad::LuminaireLegendScale);
            noted = Archicad::DrawTables({table}, documentation.luminaireLegend, stepLog, at.x + 1.0, top, storey,
                                         Archicad::LuminaireLegendScale);
        }
        if (noted != NoError)
            return noted;
        return Archicad::EnsureLightingLayerCombinations(layers, documentation, extraLayers, true);
    });
    for (const std::string& message : messages)
        Log::Report(message);
    for (const std::string& line : stepLog)
        Log::Report(line);
    if (err == NoError) {
        if (const std::string line = Archicad::RemovedElementsLine(removedPerType); !line.empty())
            Log::Report(line);
        // Each view call gets created and changed reset to false; their values are not read
        // afterwards. Each error is passed to Log::CheckApiError with the name of its view.
        for (short storey : storeys) {
            bool created = false, changed = false;
            Log::CheckApiError("Criar a Vista da simulacao", Archicad::EnsureSimulationView(storey, created, changed));
            created = changed = false;
            Log::CheckApiError("Criar a Vista do projeto", Archicad::EnsureProjectView(storey, created, changed));
        }
        bool created = false, changed = false;
        Log::CheckApiError("Criar a Vista \"Luminotecnico 3D\"",
                           Archicad::EnsureLighting3DView(layers, luminaireLayers, created, changed));
        // The floor plan is made active again once the views have been made.
        Archicad::ActivateFloorPlan();
        Log::Report("vistas de simulacao e de projeto prontas em " + std::to_string(storeys.size()) +
                    " pavimento(s), com " + std::to_string(grouping.rows.size()) + " tipo(s) de luminaria na legenda");
    } else {
        Log::CheckApiError("Preparar as vistas", err);
    }
    // The session report is shown after a failed step as well as after a successful one; the early
    // returns above do not reach it.
    HostShowSessionReport();
}

} // namespace

// Runs Views under Log::RunCommand, with the text "Gerar vistas falhou" given for a failure.
void GenerateLightingViews() {
    Log::RunCommand(Views, "Gerar vistas falhou");
}

} // namespace Kandelor::Commands
