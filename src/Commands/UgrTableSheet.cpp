// The CIE 117 UGR tables of the selected luminaire types, written to the report and drawn in a new worksheet.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Analysis/TabularUgr.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "Analysis/UgrSheetTable.hpp"
#include "Commands/NumberedWorksheet.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"

#include "api/Elements.hpp"
#include "api/Progress.hpp"
#include "api/Report.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace Kandelor::Commands {

namespace {

GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// Points into the collected luminaires. collected outlives the block that fills it and is not
// changed afterwards, so the pointer stays valid for the whole command.
struct KeptLuminaire {
    const Simulation::Luminaire* luminaire = nullptr;
    double storeyElevation = 0.0;
};

// Creates the numbered worksheet first, outside the undoable step, then draws every table in one
// step. With one table the worksheet is named after that type; otherwise it gets the plural name.
// The drawing's report lines are written even when drawing fails.
GSErrCode DrawUgrWorksheet(const std::vector<Archicad::UgrSheetTable>& tables) {
    const GS::UniString name = tables.size() == 1 ? U("Tabela UGR - ") + tables.front().title : U("Tabelas UGR");
    std::string reference;
    if (GSErrCode err = CreateNumberedWorksheet("UGR", name, reference); err != NoError)
        return err;
    std::vector<std::string> lines;
    GSErrCode err = Archicad::CallUndoableStep("Solvane: tabela UGR", [&]() -> GSErrCode {
        Archicad::ResultLayers layers;
        if (GSErrCode e = Archicad::EnsureResultLayers(layers); e != NoError)
            return e;
        if (GSErrCode e = Archicad::SetResultLayerVisibility(layers, false); e != NoError)
            return e;
        return Archicad::DrawUgrTable(tables, layers, lines);
    });
    for (const std::string& line : lines)
        Log::Report(line);
    if (err == NoError)
        Log::Report("tabela UGR desenhada na Folha de Trabalho " + reference + " \"" + Utf8FromUniString(name) +
                    "\" (camada \"Solvane - Legenda\", escala 1:50)");
    return err;
}

// One type's table and its report lines; a type the tabular method cannot rate gets one line and no table.
void TabulateType(const Simulation::Luminaire& r, double storeyElevation,
                  std::vector<Archicad::UgrSheetTable>& tables) {
    const std::string name = r.displayName;
    if (r.pieceLength > 0.0) {
        Log::Report(name + ": fita / linear continua - a tabela UGR (luminarias em grade, CIE 117) nao se aplica");
        return;
    }
    // H is the photometric centre's height above the storey minus 1.2, never less than 0.5. A
    // centre at 3.0 on a storey at 0 gives 1.8. A centre at 1.5 gives 0.3, which is raised to 0.5.
    const double H = std::max(Simulation::PhotometricCentre(r).z - storeyElevation - 1.2, 0.5);
    // The luminous area as projected for the direction (0, 0, -1). When it is zero or less there
    // is no luminance, and so no UGR.
    const double area = Simulation::ProjectedLuminousArea(r.photometry, {0.0, 0.0, -1.0});
    if (area <= 0.0) {
        Log::Report(name + ": o IES nao informa a abertura luminosa - sem luminancia, sem UGR.");
        return;
    }
    // A table the method cannot compute would be all "< 10", which reads as no glare at all: the type is left out
    // with the reason.
    Simulation::UgrOptions options;
    options.limitToFieldOfView = true;
    // The checks run in order, and the first problem found stops the rest. The table is built only
    // when neither the type nor H is refused, and building it may set a problem of its own.
    std::string problem = Simulation::UgrTableProblem(r);
    if (problem.empty())
        problem = Simulation::UgrMountingHeightProblem(H);
    std::vector<Simulation::UgrTableRow> rows;
    if (problem.empty())
        rows = Simulation::BuildUgrTable(r, H, options, &problem);
    if (rows.empty()) {
        Log::Report(name + ": tabela UGR nao calculada - " + (problem.empty() ? "sem resultado" : problem) + ".");
        return;
    }
    const double flux = Photometry::TotalLuminousFlux(r.photometry);
    // A negative total flux stays -1 and prints as "-". Otherwise the initial flux is the IES flux
    // scaled by the luminaire's dimming.
    const double initialFlux = flux < 0.0 ? -1.0 : flux * r.dimming;
    Log::Report("Tabela UGR (metodo tabular CIE 117, espacamento 0,25 H, fluxo inicial " +
                (initialFlux < 0.0 ? std::string("-") : FormatFixed(initialFlux, 0)) + " lm): " + name +
                ", H = " + FormatFixedComma(H, 2) + " m");
    Archicad::UgrSheetTable table;
    table.title = U(name);
    table.mountingHeight = H;
    table.initialFlux = initialFlux;
    table.rows = std::move(rows);
    std::string sets = "  teto/paredes/piso:";
    for (const Simulation::UgrReflectanceSet& set : Simulation::UgrReflectanceSets())
        sets += "  " + FormatFixedComma(set.ceiling, 1) + "/" + FormatFixedComma(set.walls, 1) + "/" +
                FormatFixedComma(set.floor, 1);
    Log::Report(sets + "   (os 5 primeiros: visada transversal ao eixo da lampada; os 5 ultimos: visada ao longo do "
                       "eixo da lampada)");
    for (const Simulation::UgrTableRow& row : table.rows) {
        // Each line shows X and Y in multiples of H, then the five crosswise values and, after
        // "|", the five endwise ones, matching the reflectance sets listed above.
        std::string line = "  X " + FormatFixed(row.x, 0) + "H  Y " + FormatFixed(row.y, 0) + "H:";
        for (double ugr : row.crosswiseUgr)
            line += "  " + Simulation::FormatUgr(ugr);
        line += "  |";
        for (double ugr : row.endwiseUgr)
            line += "  " + Simulation::FormatUgr(ugr);
        Log::Report(line);
    }
    Simulation::UgrRoom reference = Simulation::UgrReferenceRoom(H, false);
    table.referenceUgr = Simulation::WorstRoomUgr(r, reference, options);
    Log::Report("  sala de referencia 4H x 8H (0,7 / 0,5 / 0,2), o pior observador e sentido: " +
                Simulation::FormatUgr(table.referenceUgr));
    // Below 0.005 m2 of aperture, the small-source rating of the reference room is computed and
    // reported too. It is stored alongside the table but does not change the table's values.
    if (area < 0.005) {
        table.smallSource = 1;
        Simulation::UgrOptions small = options;
        small.smallSourceRule = true;
        Simulation::UgrRoom smallRoom = Simulation::UgrReferenceRoom(H, false);
        table.smallSourceUgr = Simulation::WorstRoomUgr(r, smallRoom, small);
        Log::Report("  fonte pequena (abertura < 0,005 m2): pela CIE 147 a sala de referencia daria " +
                    Simulation::FormatUgr(table.smallSourceUgr) + " - so informativo; a tabela segue a CIE 117");
    }
    tables.push_back(std::move(table));
}

// Collects the luminaires of the storeys of the selection, keeps only the selected ones and groups
// them by photometry. It tabulates one type at a time under a cancellable progress window, then
// draws all tables on a new worksheet.
void UgrTables() {
    Log::BeginCommandLog("tabela UGR");
    std::vector<Simulation::Luminaire> collected;
    std::vector<KeptLuminaire> kept;
    std::vector<Archicad::LuminaireNote> selectedNotes;
    {
        FloorPlanGuard guard;
        // Every selected element adds its storey, so CollectLuminaires reads all luminaires on
        // those storeys. storeyOf, keyed by GUID text, then picks out the selected ones and gives
        // each its storey for H.
        std::map<std::string, short> storeyOf;
        std::set<short> storeys;
        for (const API_Guid& guid : Archicad::SelectedElementGuids()) {
            API_ElemHead header;
            header.guid = guid;
            if (HostGetElementHeader(&header) != NoError)
                continue;
            storeyOf[Archicad::GuidText(guid)] = header.floorInd;
            storeys.insert(header.floorInd);
        }
        std::set<API_Guid> guids;
        std::vector<std::string> ignored;
        std::vector<Archicad::LuminaireNote> notes;
        collected = Archicad::CollectLuminaires(storeys, guids, ignored, &notes, Archicad::LuminaireReader::GlareTable);
        // A selected luminaire the reader left out is named with why, or the table would lack it without a word;
        // one whose value it reads otherwise is named too.
        for (Archicad::LuminaireNote& note : notes)
            if (storeyOf.count(note.guidText))
                selectedNotes.push_back(std::move(note));
        for (const Simulation::Luminaire& luminaire : collected) {
            auto found = storeyOf.find(luminaire.guidText);
            if (found != storeyOf.end())
                kept.push_back({&luminaire, Archicad::StoreyElevation(found->second)});
        }
    }
    for (const std::string& line : Archicad::LuminaireNoteLines(selectedNotes))
        Log::Report(line);
    if (kept.empty()) {
        const std::string leftOut = Archicad::LeftOutSummary(selectedNotes);
        Log::ReportAlert(leftOut.empty() ? "Selecione uma ou mais luminarias Solvane (ligadas) para gerar a tabela UGR."
                                         : "Nenhuma luminaria selecionada entra na tabela UGR: " + leftOut + ".");
        return;
    }
    // Luminaires with identical IES text share one table, rated from the first member and that
    // member's storey elevation. The map orders the tables by the IES text.
    std::map<std::string, std::vector<KeptLuminaire>> types;
    for (const KeptLuminaire& k : kept)
        types[Photometry::WriteIesText(k.luminaire->photometry)].push_back(k);

    // Each table rates 190 standard rooms: the user sees which type is being tabulated and may stop.
    std::vector<Archicad::UgrSheetTable> tables;
    // The window counts one step per type.
    HostOpenProcessWindow(U("Solvane: tabela UGR"), std::int32_t(types.size()));
    bool cancelled = false;
    std::int32_t done = 0;
    for (const auto& [key, members] : types) {
        HostSetProcessPhase(U("Tabela UGR: " + members.front().luminaire->displayName), std::int32_t(types.size()),
                            true);
        HostSetProcessValue(done);
        // Cancellation is checked before and after each type. Once cancelled, even the tables
        // already built are discarded and nothing is drawn.
        if (HostIsProcessCanceled() == APIERR_CANCEL) {
            cancelled = true;
            break;
        }
        TabulateType(*members.front().luminaire, members.front().storeyElevation, tables);
        HostSetProcessValue(++done);
        if (HostIsProcessCanceled() == APIERR_CANCEL) {
            cancelled = true;
            break;
        }
    }
    HostCloseProcessWindow();
    if (cancelled) {
        Log::Report("tabela UGR cancelada - nada foi desenhado.");
        HostShowSessionReport();
        return;
    }
    // The worksheet is created only when at least one type could be tabulated. A drawing error is
    // reported, but the closing notes are still written.
    if (!tables.empty())
        if (GSErrCode err = DrawUgrWorksheet(tables); err != NoError)
            Log::CheckApiError("Desenhar a tabela UGR na Folha de Trabalho", err);
    Log::Report("X = dimensao da sala atravessando a linha de visao, Y = ao longo dela, em multiplos de H. Luminancia "
                "de fundo por radiosidade na sala padrao (nao pelas formulas da CIE 190): pode diferir alguns decimos "
                "da tabela do fabricante.");
    HostShowSessionReport();
}

} // namespace

// Runs the command through Log::RunCommand, with "A tabela UGR falhou" as its failure message.
void UgrTableSheet() {
    Log::RunCommand(UgrTables, "A tabela UGR falhou");
}

} // namespace Kandelor::Commands
