// The luminaire schedule: one row per luminaire type and one per Zone, drawn in a new worksheet.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Commands/NoLuminaireText.hpp"
#include "Commands/NumberedWorksheet.hpp"
#include "Commands/ScheduleRows.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"

#include "api/Report.hpp"
#include "api/Undo.hpp"

#include <exception>
#include <optional>
#include <set>

namespace Kandelor::Commands {

namespace {

GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// The third value is stored in the column's left-side flag as given.
Archicad::ScheduleColumn Column(const char* header, double width, bool left) {
    return {U(header), width, left};
}

std::vector<GS::UniString> Cells(const std::vector<std::string>& texts) {
    std::vector<GS::UniString> cells;
    for (const std::string& text : texts)
        cells.push_back(U(text));
    return cells;
}

// How many luminaires the totals leave out with their rows read "-"; empty when none.
std::string LeftOutOfTotals(const ScheduleGrouping& grouping) {
    // Example: fluxLeftOut 2 and powerLeftOut 0 give only the flux part, "2 luminária(s) no
    // fluxo", after the fixed sentence.
    std::vector<std::string> parts;
    if (grouping.fluxLeftOut > 0)
        parts.push_back(std::to_string(grouping.fluxLeftOut) + " luminária(s) no fluxo");
    if (grouping.powerLeftOut > 0)
        parts.push_back(std::to_string(grouping.powerLeftOut) + " luminária(s) na potência");
    if (parts.empty())
        return {};
    return "Os totais e as densidades deixam de fora as linhas mostradas como \"-\": " + JoinWithCommas(parts) + ".";
}

// Builds one row per grouping row, in grouping order. The "Símbolo" cell is left as empty text
// because symbolColumn 1 draws the copied plan symbols there. Linear rows show metres under "Qtd."
// and per-metre flux and power.
Archicad::ScheduleTable TypeTable(const ScheduleGrouping& grouping, std::vector<Archicad::PlanSymbolDrawing> symbols) {
    Archicad::ScheduleTable table;
    table.title = U("Quadro de luminárias");
    table.columns = {Column("Tipo", 11, false),
                     Column("Símbolo", 18, false),
                     Column("Modelo", 66, true),
                     Column("Fabricante", 32, true),
                     Column("Qtd.", kScheduleQuantityWidth, false),
                     Column("Fluxo (lm)", kScheduleFluxWidth, false),
                     Column("Potência (W)", kSchedulePowerWidth, false),
                     Column("Eficácia (lm/W)", kScheduleEfficacyWidth, false),
                     Column("FM", kScheduleMaintenanceFactorWidth, false),
                     Column("Fluxo total (lm)", kScheduleTotalFluxWidth, false),
                     Column("Potência total (W)", kScheduleTotalPowerWidth, false)};
    // Each list collects the type codes behind one conditional note, and a note is added only when
    // its list is not empty.
    std::vector<std::string> linear, dimmed, withoutPower, mixedFactor, withoutFlux, tooWide;
    for (const ScheduleRow& row : grouping.rows) {
        const std::string unit = row.linear ? "/m" : "";
        const bool power = PowerShown(row);
        const bool flux = FluxShown(row);
        // The factor cell is made first so that a "-" result, a factor too wide for its column,
        // also marks the row for the too-wide note.
        const std::string factor = ScheduleCell(row.maintenanceFactor, 2, kScheduleMaintenanceFactorWidth);
        const std::vector<std::string> cells = {
            row.code,
            "",
            row.model,
            row.manufacturer.empty() ? "-" : row.manufacturer,
            row.linear ? ScheduleMetresCell(row.metres, kScheduleQuantityWidth)
                       : ScheduleCell(row.count, 0, kScheduleQuantityWidth),
            flux ? ScheduleCell(row.flux, 0, kScheduleFluxWidth, unit) : "-",
            power ? ScheduleCell(row.power, 1, kSchedulePowerWidth, unit) : "-",
            power && flux ? ScheduleCell(ScheduleRowEfficacy(row), 0, kScheduleEfficacyWidth) : "-",
            factor,
            FluxCounted(row) ? ScheduleCell(row.totalFlux, 0, kScheduleTotalFluxWidth) : "-",
            PowerCounted(row) ? ScheduleCell(row.totalPower, 1, kScheduleTotalPowerWidth) : "-",
        };
        if (row.linear)
            linear.push_back(row.code);
        if (row.dimmed)
            dimmed.push_back(row.code);
        // Zero, negative and NaN power all count as not given.
        if (!(row.power > 0.0))
            withoutPower.push_back(row.code);
        if (row.maintenanceFactorDiffers)
            mixedFactor.push_back(row.code);
        if (!FluxKnown(row))
            withoutFlux.push_back(row.code);
        // A row counts as too wide when any of its values could not be shown or its factor became
        // "-".
        if (!UnshownValueLines(row, true).empty() || factor == "-")
            tooWide.push_back(row.code);
        table.rows.push_back(Cells(cells));
    }
    // One cell per column: the count under "Qtd.", the totals under their own columns.
    table.totals = Cells({"Total", "", "", "", ScheduleCell(grouping.pointCount, 0, kScheduleQuantityWidth), "", "", "",
                          "", ScheduleCell(grouping.totalFlux, 0, kScheduleTotalFluxWidth),
                          ScheduleCell(grouping.totalPower, 1, kScheduleTotalPowerWidth)});
    // The note on where flux and power come from is always the first note.
    table.notes.push_back(U("Fluxo: integrado da tabela do IES de cada luminária (fluxo nominal, sem o fator de "
                            "manutenção). Potência: a informada na luminária (parâmetro kdInputWatts)."));
    if (!linear.empty())
        table.notes.push_back(
            U("Fitas / luminárias lineares (tipos " + JoinWithCommas(linear) +
              "): quantidade em metros, fluxo e potência por metro (o IES descreve um trecho medido). "
              "A linha Total conta só as luminárias pontuais."));
    if (!dimmed.empty())
        table.notes.push_back(U("Totais com a dimerização de cada luminária (tipos " + JoinWithCommas(dimmed) + ")."));
    if (!withoutPower.empty())
        table.notes.push_back(U("Potência não informada (tipos " + JoinWithCommas(withoutPower) +
                                "): a potência total e a densidade ficam sem eles."));
    if (!mixedFactor.empty())
        table.notes.push_back(U("Fator de manutenção diferente entre luminárias do mesmo tipo (tipos " +
                                JoinWithCommas(mixedFactor) + "): a coluna FM mostra o da primeira."));
    if (!withoutFlux.empty())
        table.notes.push_back(U("Fluxo mostrado como \"-\" (tipos " + JoinWithCommas(withoutFlux) +
                                "): luz que o cálculo não aceita ou fluxo que a fotometria não dá, nomeados no "
                                "relatório."));
    if (!tooWide.empty())
        table.notes.push_back(U("Valores maiores do que a coluna (tipos " + JoinWithCommas(tooWide) +
                                "): mostrados como \"-\", nomeados no relatório."));
    if (const std::string left = LeftOutOfTotals(grouping); !left.empty())
        table.notes.push_back(U(left));
    // Column 1 is the "Símbolo" column, whose text cells are empty.
    table.minRowHeight = 14.0;
    table.symbolColumn = 1;
    table.symbols = std::move(symbols);
    return table;
}

Archicad::ScheduleTable ZoneTable(const std::vector<Archicad::ProjectZone>& zones, const ScheduleGrouping& grouping,
                                  const std::vector<Simulation::Luminaire>& luminaires) {
    Archicad::ScheduleTable table;
    table.title = U("Luminárias por ambiente");
    table.columns = {Column("Zona", 46, true),  Column("Área (m²)", 19, false),    Column("Luminárias", 52, true),
                     Column("Qtd.", 12, false), Column("Potência (W)", 21, false), Column("W/m²", 16, false),
                     Column("lm/m²", 17, false)};
    bool tooWide = false;
    // ScheduleNumber gives no text when the value does not fit the column width. Such a cell reads
    // "-" and switches on the too-wide note. The indices used below match the column list: 1 area,
    // 3 count, 4 power, 5 W/m², 6 lm/m².
    const auto cell = [&](double value, int decimals, std::size_t column) {
        const std::optional<std::string> number = ScheduleNumber(value, decimals, table.columns[column].width);
        tooWide = tooWide || !number;
        return number.value_or("-");
    };
    double area = 0.0, power = 0.0;
    std::int32_t count = 0, counted = 0;
    // The taken flags are shared across every zone, so a luminaire is assigned to the first listed
    // zone that holds it. `counted` accumulates the ones found under more than one zone.
    std::vector<bool> taken(luminaires.size(), false);
    for (const Archicad::ProjectZone& zone : zones) {
        // Each zone's vertical range runs from its floor level to 0.5 above its height.
        const ZoneLuminaireTally tally = AssignLuminairesToZones(
            zone.outline, zone.floorLevel, zone.floorLevel + zone.height + 0.5, grouping, luminaires, &taken, &counted);
        // Lists per type "N x code" and/or the metres with the code, with pieces and types
        // separated by three spaces. Example: three of type A and two of B give "3 x A   2 x B".
        std::string composition;
        for (std::size_t r = 0; r < grouping.rows.size(); ++r) {
            std::string piece;
            if (tally.counts[r] > 0)
                piece = std::to_string(tally.counts[r]) + " x " + grouping.rows[r].code;
            if (tally.metres[r] > 0.0) {
                const std::string metres = ScheduleMetresCell(tally.metres[r], table.columns[2].width);
                tooWide = tooWide || metres == "-";
                piece += (piece.empty() ? "" : "   ") + metres + " " + grouping.rows[r].code;
            }
            if (!piece.empty())
                composition += (composition.empty() ? "" : "   ") + piece;
        }
        table.rows.push_back(Cells({
            Utf8FromUniString(zone.name),
            cell(tally.area, 2, 1),
            composition.empty() ? "-" : composition,
            cell(tally.count, 0, 3),
            cell(tally.power, 1, 4),
            cell(tally.area > 0.0 ? tally.power / tally.area : 0.0, 2, 5),
            cell(tally.area > 0.0 ? tally.flux / tally.area : 0.0, 0, 6),
        }));
        area += tally.area;
        power += tally.power;
        count += tally.count;
    }
    // The totals row sums area, count and power, derives W/m² from those sums, and leaves lm/m²
    // blank.
    table.totals = Cells({"Total", cell(area, 2, 1), "", cell(count, 0, 3), cell(power, 1, 4),
                          cell(area > 0.0 ? power / area : 0.0, 2, 5), ""});
    table.notes.push_back(
        U("Cada luminária conta na Zona sob o seu centro fotométrico. lm/m²: fluxo nominal instalado por área."));
    if (counted > 0)
        table.notes.push_back(U(std::to_string(counted) +
                                " luminária(s) sob mais de uma Zona contada(s) só na primeira delas da lista."));
    // Luminaires on the zones' storeys that no zone holds make the zone count fall short of the
    // point count.
    if (count < grouping.pointCount)
        table.notes.push_back(U(std::to_string(grouping.pointCount - count) +
                                " luminária(s) dos pavimentos fora das Zonas listadas (entram só no quadro acima)."));
    if (tooWide)
        table.notes.push_back(U("Valores maiores do que a coluna: mostrados como \"-\"."));
    return table;
}

// Reads the zones, collects the luminaires only on the storeys of those zones, then groups the
// luminaires and copies their symbols. It then builds both tables and draws them in a new numbered
// worksheet. With no zone or no luminaire, it reports the messages and an alert and creates no
// worksheet.
void Schedule() {
    Log::BeginCommandLog("quadro de luminarias");
    std::vector<std::string> messages;
    std::vector<Archicad::ProjectZone> zones;
    std::vector<Simulation::Luminaire> luminaires;
    ScheduleGrouping grouping;
    std::vector<Archicad::PlanSymbolDrawing> symbols;
    std::vector<Archicad::LuminaireNote> notes;
    {
        // All project reads happen while this guard lives, and it is released before any worksheet
        // is created.
        FloorPlanGuard guard;
        zones = Archicad::ZonesForCalculation(messages);
        std::set<short> storeys;
        for (const Archicad::ProjectZone& zone : zones)
            storeys.insert(zone.storey);
        std::set<API_Guid> guids;
        luminaires = Archicad::CollectLuminaires(storeys, guids, messages, &notes, Archicad::LuminaireReader::Schedule);
        grouping = GroupScheduleRows(luminaires);
        symbols = CopySymbolIntoSchedule(luminaires, grouping, messages);
        for (std::string& line : UnshownValueLines(grouping, true))
            messages.push_back(std::move(line));
    }
    if (zones.empty() || luminaires.empty()) {
        for (const std::string& message : messages)
            Log::Report(message);
        const std::string none = "Nenhuma Zona com luminarias Solvane ligadas. Selecione as Zonas (ou deixe a selecao "
                                 "vazia para usar as do pavimento atual).";
        Log::ReportAlert(zones.empty() ? none : NoLuminaireText(none, notes, "no quadro"));
        return;
    }
    std::vector<Archicad::ScheduleTable> tables;
    tables.push_back(TypeTable(grouping, std::move(symbols)));
    tables.push_back(ZoneTable(zones, grouping, luminaires));
    // Messages are reported only after the tables are built, so the unshown-value lines gathered
    // above are included.
    for (const std::string& message : messages)
        Log::Report(message);

    std::string reference;
    // The reference returned here names the worksheet in the success report. Drawing runs only
    // when the worksheet was created.
    GSErrCode err = CreateNumberedWorksheet("QDL", U("Quadro de luminárias"), reference);
    std::vector<std::string> drawingLog;
    if (err == NoError) {
        // Inside one undoable step, the first failing call returns its code and ends the step. The
        // tables are drawn on the legend layer at the origin.
        err = Archicad::CallUndoableStep("Solvane: quadro de luminarias", [&]() -> GSErrCode {
            Archicad::ResultLayers layers;
            if (GSErrCode e = Archicad::EnsureResultLayers(layers); e != NoError)
                return e;
            if (GSErrCode e = Archicad::SetResultLayerVisibility(layers, false); e != NoError)
                return e;
            return Archicad::DrawTables(tables, layers.legend, drawingLog, 0.0, 0.0, 0, 0.0);
        });
        // The drawing log is reported even when the step failed.
        for (const std::string& line : drawingLog)
            Log::Report(line);
    }
    // `err` holds the worksheet creation error or, failing that, the step's result.
    if (err == NoError)
        Log::Report("quadro de luminarias: " + std::to_string(grouping.rows.size()) + " tipo(s), " +
                    std::to_string(grouping.pointCount) + " luminaria(s), " + std::to_string(zones.size()) +
                    " Zona(s) - Folha de Trabalho " + reference);
    else
        Log::CheckApiError("Desenhar o quadro de luminarias", err);
    // The session report is shown on both outcomes, but not on the early return above.
    HostShowSessionReport();
}

} // namespace

// The public entry runs the schedule through Log::RunCommand with its failure message.
void LuminaireScheduleSheet() {
    Log::RunCommand(Schedule, "O quadro de luminarias falhou");
}

} // namespace Kandelor::Commands
