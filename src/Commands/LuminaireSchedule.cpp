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
#include <set>

namespace Kandelor::Commands {

namespace {

GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

Archicad::ScheduleColumn Column(const char* header, double width, bool left) {
    return {U(header), width, left};
}

std::vector<GS::UniString> Cells(const std::vector<std::string>& texts) {
    std::vector<GS::UniString> cells;
    for (const std::string& text : texts)
        cells.push_back(U(text));
    return cells;
}

Archicad::ScheduleTable TypeTable(const ScheduleGrouping& grouping, std::vector<Archicad::PlanSymbolDrawing> symbols) {
    Archicad::ScheduleTable table;
    table.title = U("Quadro de luminárias");
    table.columns = {Column("Tipo", 11, false),
                     Column("Símbolo", 18, false),
                     Column("Modelo", 66, true),
                     Column("Fabricante", 32, true),
                     Column("Qtd.", 12, false),
                     Column("Fluxo (lm)", 19, false),
                     Column("Potência (W)", 21, false),
                     Column("Eficácia (lm/W)", 23, false),
                     Column("FM", 12, false),
                     Column("Fluxo total (lm)", 25, false),
                     Column("Potência total (W)", 29, false)};
    std::vector<std::string> linear, dimmed, withoutPower, mixedFactor, withoutFlux;
    for (const ScheduleRow& row : grouping.rows) {
        const std::string unit = row.linear ? "/m" : "";
        const bool power = row.power > 0.0;
        const bool flux = FluxKnown(row);
        table.rows.push_back(Cells({
            row.code,
            "",
            row.model,
            row.manufacturer.empty() ? "-" : row.manufacturer,
            row.linear ? FormatFixedComma(row.metres, 2) + " m" : FormatFixedComma(row.count, 0),
            flux ? FormatFixedComma(row.flux, 0) + unit : "-",
            power ? FormatFixedComma(row.power, 1) + unit : "-",
            power && flux ? FormatFixedComma(ScheduleRowEfficacy(row), 0) : "-",
            FormatFixedComma(row.maintenanceFactor, 2),
            flux ? FormatFixedComma(row.totalFlux, 0) : "-",
            power ? FormatFixedComma(row.totalPower, 1) : "-",
        }));
        if (row.linear)
            linear.push_back(row.code);
        if (row.dimmed)
            dimmed.push_back(row.code);
        if (!power)
            withoutPower.push_back(row.code);
        if (row.maintenanceFactorDiffers)
            mixedFactor.push_back(row.code);
        if (!flux)
            withoutFlux.push_back(row.code);
    }
    // One cell per column: the count under "Qtd.", the totals under their own columns.
    table.totals = Cells({"Total", "", "", "", FormatFixedComma(grouping.pointCount, 0), "", "", "", "",
                          FormatFixedComma(grouping.totalFlux, 0), FormatFixedComma(grouping.totalPower, 1)});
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
        table.notes.push_back(U("Fluxo não calculável pela fotometria (tipos " + JoinWithCommas(withoutFlux) +
                                "): mostrado como \"-\" e fora dos totais."));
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
    double area = 0.0, power = 0.0;
    std::int32_t count = 0, counted = 0;
    std::vector<bool> taken(luminaires.size(), false);
    for (const Archicad::ProjectZone& zone : zones) {
        const ZoneLuminaireTally tally = AssignLuminairesToZones(
            zone.outline, zone.floorLevel, zone.floorLevel + zone.height + 0.5, grouping, luminaires, &taken, &counted);
        std::string composition;
        for (std::size_t r = 0; r < grouping.rows.size(); ++r) {
            std::string piece;
            if (tally.counts[r] > 0)
                piece = std::to_string(tally.counts[r]) + " x " + grouping.rows[r].code;
            if (tally.metres[r] > 0.0)
                piece +=
                    (piece.empty() ? "" : "   ") + FormatFixedComma(tally.metres[r], 2) + " m " + grouping.rows[r].code;
            if (!piece.empty())
                composition += (composition.empty() ? "" : "   ") + piece;
        }
        table.rows.push_back(Cells({
            Utf8FromUniString(zone.name),
            FormatFixedComma(tally.area, 2),
            composition.empty() ? "-" : composition,
            FormatFixedComma(tally.count, 0),
            FormatFixedComma(tally.power, 1),
            FormatFixedComma(tally.area > 0.0 ? tally.power / tally.area : 0.0, 2),
            FormatFixedComma(tally.area > 0.0 ? tally.flux / tally.area : 0.0, 0),
        }));
        area += tally.area;
        power += tally.power;
        count += tally.count;
    }
    table.totals = Cells({"Total", FormatFixedComma(area, 2), "", FormatFixedComma(count, 0),
                          FormatFixedComma(power, 1), FormatFixedComma(area > 0.0 ? power / area : 0.0, 2), ""});
    table.notes.push_back(
        U("Cada luminária conta na Zona sob o seu centro fotométrico. lm/m²: fluxo nominal instalado por área."));
    if (counted > 0)
        table.notes.push_back(U(std::to_string(counted) +
                                " luminária(s) sob mais de uma Zona contada(s) só na primeira delas da lista."));
    if (count < grouping.pointCount)
        table.notes.push_back(U(std::to_string(grouping.pointCount - count) +
                                " luminária(s) dos pavimentos fora das Zonas listadas (entram só no quadro acima)."));
    return table;
}

void Schedule() {
    Log::BeginCommandLog("quadro de luminarias");
    std::vector<std::string> messages;
    std::vector<Archicad::ProjectZone> zones;
    std::vector<Simulation::Luminaire> luminaires;
    ScheduleGrouping grouping;
    std::vector<Archicad::PlanSymbolDrawing> symbols;
    std::vector<Archicad::LuminaireNote> notes;
    {
        FloorPlanGuard guard;
        zones = Archicad::ZonesForCalculation(messages);
        std::set<short> storeys;
        for (const Archicad::ProjectZone& zone : zones)
            storeys.insert(zone.storey);
        std::set<API_Guid> guids;
        luminaires = Archicad::CollectLuminaires(storeys, guids, messages, &notes, Archicad::LuminaireReader::Schedule);
        grouping = GroupScheduleRows(luminaires);
        symbols = CopySymbolIntoSchedule(luminaires, grouping, messages);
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
    for (const std::string& message : messages)
        Log::Report(message);

    std::string reference;
    GSErrCode err = CreateNumberedWorksheet("QDL", U("Quadro de luminárias"), reference);
    std::vector<std::string> drawingLog;
    if (err == NoError) {
        err = Archicad::CallUndoableStep("Solvane: quadro de luminarias", [&]() -> GSErrCode {
            Archicad::ResultLayers layers;
            if (GSErrCode e = Archicad::EnsureResultLayers(layers); e != NoError)
                return e;
            if (GSErrCode e = Archicad::SetResultLayerVisibility(layers, false); e != NoError)
                return e;
            return Archicad::DrawTables(tables, layers.legend, drawingLog, 0.0, 0.0, 0, 0.0);
        });
        for (const std::string& line : drawingLog)
            Log::Report(line);
    }
    if (err == NoError)
        Log::Report("quadro de luminarias: " + std::to_string(grouping.rows.size()) + " tipo(s), " +
                    std::to_string(grouping.pointCount) + " luminaria(s), " + std::to_string(zones.size()) +
                    " Zona(s) - Folha de Trabalho " + reference);
    else
        Log::CheckApiError("Desenhar o quadro de luminarias", err);
    HostShowSessionReport();
}

} // namespace

void LuminaireScheduleSheet() {
    Log::RunCommand(Schedule, "O quadro de luminarias falhou");
}

} // namespace Kandelor::Commands
