// The plan calculation: the selected Zones (or those of the current storey) calculated on their work plane, and on
// their walls, ceiling and floor when asked, with glare and the check against the standard, drawn into the project
// in one undoable step.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Analysis/ActivitySuggestion.hpp"
#include "Analysis/Isobands.hpp"
#include "Analysis/Isolines.hpp"
#include "Analysis/ResultGrids.hpp"
#include "Analysis/StandardActivities.hpp"
#include "Analysis/ZoneRequirementDialog.hpp"
#include "Analysis/ZoneTaskStorage.hpp"
#include "Commands/CalculationDialog.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Commands/LuminaireLayers.hpp"
#include "Commands/MethodologySheet.hpp"
#include "Commands/NoLuminaireText.hpp"
#include "Commands/RadianceRun.hpp"
#include "Commands/VerticalDrawing.hpp"
#include "Commands/ZonePreparation.hpp"
#include "Commands/ZoneUgr.hpp"
#include "Drawing/ColourMaps3D.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/LightingViews.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Drawing/ResultRemoval.hpp"
#include "Drawing/ZoneResults2D.hpp"
#include "LibraryParts/UgrObserver.hpp"
#include "Simulation/ElevationWalls.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SolidBodies.hpp"
#include "Simulation/SurfacePanels.hpp"

#include "api/Report.hpp"
#include "api/Undo.hpp"

#include <exception>
#include <map>
#include <set>

namespace Kandelor::Commands {

namespace {

// Bounding rectangle of the calculated Zones on one storey, seeded by the storey's first Zone and
// grown by the others; the colour legend and the luminaire legend are placed 1 m to the right of
// maxX, at maxY.
struct StoreyBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

void ReportAll(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        Log::Report(line);
}

// Everything the command owns for its duration; the Zone drawings point into zones and scene.
struct PlanCalculation {
    // Indexed by Zone: tasks, solidPoints, midWall, placed, firstMidWall and firstPlaced follow
    // this order, and the drawings are appended in it.
    std::vector<Archicad::ProjectZone> zones;
    std::set<short> storeys;
    // Filled by the collection of luminaires and observers, then handed on to the geometry
    // collection.
    std::set<API_Guid> excluded;
    std::vector<Simulation::UgrObserver> observers;
    Simulation::Scene scene;
    CalculationSettings settings;
    Archicad::DrawingOptions drawingOptions;
    // One task per Zone; without the verification they stay default with no activity, which skips
    // every compliance step in BuildZoneDrawing.
    std::vector<Simulation::ZoneTask> tasks;
    Simulation::ReferenceStandard standard = Simulation::ReferenceStandard::Nbr;
    std::vector<Simulation::SurfaceReflectance> sceneMaterials;
    std::vector<std::string> log;
    std::vector<std::size_t> solidPoints; // per Zone, work-plane points left out in solid matter
    // Per Zone, the UGR observers: midWall is built from the Zone and placed comes from the
    // observers in the project; the first* vectors hold where each Zone's run starts in
    // scene.loosePoints and so in the loose results.
    std::vector<std::vector<Simulation::ObserverPoint>> midWall, placed;
    std::vector<std::size_t> firstMidWall, firstPlaced;
    // Each mesh names its Zone and its own index in scene.planes and result.zones.
    std::vector<SurfaceMesh> meshes;
    Simulation::SimulationResult result;
    std::u16string workFolder;
    // Because the drawings hold pointers to elements of zones and scene.planes, neither vector may
    // be resized or replaced once BuildZoneDrawing has run.
    std::vector<Archicad::ZoneDrawing> drawings;
    std::map<short, StoreyBox> storeyBoxes;
    // What ClearResultLayers removed from the previous calculation, reported after the step.
    std::uint32_t deleted = 0;
    Archicad::RemovedCounts deletedPerType;
    // Filled during the undoable step and reported once it returns, whether it succeeded or
    // failed.
    std::vector<std::string> drawingLog;
    Archicad::ResultLayers layers;
};

// Returns false only when the dialog is cancelled, before anything is saved. The whole stored map
// is loaded, updated for these Zones and saved back, so tasks of Zones not calculated now are
// kept. A failed save is logged, and the calculation still goes on.
bool AskActivities(PlanCalculation& c) {
    Simulation::ReferenceStandard storedStandard = Simulation::ReferenceStandard::Nbr;
    // A stored line that cannot be read falls back to the name's suggestion in the dialog: the designer is told.
    std::vector<std::string> lines;
    Simulation::ZoneTaskMap stored = Archicad::LoadZoneTasks(&storedStandard, &lines);
    ReportAll(lines);
    std::vector<Simulation::ZoneTaskEntry> entries;
    for (const Archicad::ProjectZone& zone : c.zones) {
        Simulation::ZoneTaskEntry entry;
        entry.zoneName = Utf8FromUniString(zone.name);
        // Stored tasks are keyed by the Zone guid as text; a Zone with no stored task gets the
        // suggestion for its name, which is empty when the name suggests nothing.
        auto found = stored.find(Archicad::GuidText(zone.guid));
        if (found != stored.end()) {
            entry.task = found->second;
        } else {
            const std::string suggested = Simulation::SuggestActivityForZoneName(entry.zoneName);
            entry.task = Simulation::MakeZoneTask(suggested);
            entry.suggestedByName = !suggested.empty();
        }
        entries.push_back(entry);
    }
    ZoneRequirementDialog dialog(entries, storedStandard);
    if (!dialog.Invoke())
        return false;
    c.standard = dialog.Standard();
    // Dialog entries are read back by index, relying on their being in the same order as c.zones,
    // in which they were pushed.
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
        c.tasks[i] = dialog.Entries()[i].task;
        stored[Archicad::GuidText(c.zones[i].guid)] = c.tasks[i];
    }
    lines.clear();
    const GSErrCode saved = Archicad::SaveZoneTasks(stored, c.standard, &lines);
    ReportAll(lines);
    Log::CheckApiError("Guardar as atividades das Zonas no projeto", saved);
    return true;
}

// Points in solid matter (a column, a partition or a wall overlapping into the room, a block of furniture on the
// floor, a beam under the ceiling, a partition's end against a wall) would read 0 lx and pull Emin and U0 down: the
// work planes and every room surface leave them out, keeping the wall offset from the solids' faces as from the
// Zone's walls (a reveal its own, smaller one).
void LeaveOutSolids(PlanCalculation& c) {
    const Simulation::SolidIndex solids = Simulation::IndexSolids(c.scene.solids, c.scene.bodies);
    std::size_t leftOut = 0;
    // Reset on each run; only the work planes are counted per Zone, while the surface meshes add
    // to the total alone.
    c.solidPoints.assign(c.zones.size(), 0);
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
        c.solidPoints[i] = Simulation::LeaveOutSolidsOnPlane(c.scene.planes[i], solids, c.settings.wallOffset);
        leftOut += c.solidPoints[i];
    }
    // Each surface mesh uses the offset PanelWallOffset derives for its panel, so a reveal keeps
    // its own, smaller one.
    for (const SurfaceMesh& mesh : c.meshes)
        leftOut += Simulation::LeaveOutSolidsOnPlane(c.scene.planes[mesh.plane], solids,
                                                     Simulation::PanelWallOffset(mesh.panel, c.settings.wallOffset));
    NoteSolidPoints(leftOut, c.log);
}

// Handles three panel kinds: 1 for the ceiling, 3 for the floor and 0 for walls; any other kind
// from ZoneSurfacePanels gets no mesh. Each wall is cut against the scene into pieces, with one
// mesh per piece under the same label and one per opening reveal under a "vao" label.
void AddSurfaceMeshes(PlanCalculation& c) {
    int openings = 0, openingFaces = 0, sidesWithoutWall = 0;
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
        const Archicad::ProjectZone& zone = c.zones[i];
        const std::string name = Utf8FromUniString(zone.name);
        for (const Simulation::SurfacePanel& panel :
             Simulation::ZoneSurfacePanels(zone.outline, zone.floorLevel, zone.height)) {
            if (panel.kind == 1) {
                AddCalculationMesh(panel, name + " teto", i, c.settings.wallOffset, c.scene, c.meshes);
            } else if (panel.kind == 3) {
                AddCalculationMesh(panel, name + " piso", i, c.settings.wallOffset, c.scene, c.meshes);
            } else if (panel.kind == 0) {
                const std::string label = name + " parede " + std::to_string(panel.number);
                Simulation::ElevationWallResult cut =
                    Simulation::ElevationWalls(Simulation::WallPanelFrameOf(panel), c.scene, panel.number);
                // A side with no traced wall is counted for the log line, which states that such
                // sides are calculated whole.
                if (!cut.traced)
                    ++sidesWithoutWall;
                for (const Simulation::Polygon2D& piece : cut.pieces) {
                    Simulation::SurfacePanel part = panel;
                    part.outline = piece;
                    AddCalculationMesh(part, label, i, c.settings.wallOffset, c.scene, c.meshes);
                }
                for (const Simulation::SurfacePanel& face : cut.reveals) {
                    AddCalculationMesh(face, label + " vao", i, c.settings.wallOffset, c.scene, c.meshes);
                    ++openingFaces;
                }
                openings += cut.openingCount;
            }
        }
    }
    // One summary line covers all Zones, such as 3 openings and 9 reveal faces.
    std::string line = "paredes: " + std::to_string(openings) + " abertura(s) recortada(s) da geometria, " +
                       std::to_string(openingFaces) + " face(s) de vao (ombreira, peitoril, verga) calculada(s)";
    if (sidesWithoutWall > 0)
        line +=
            "; " + std::to_string(sidesWithoutWall) + " lado(s) de Zona sem parede no modelo, calculado(s) inteiro(s)";
    c.log.push_back(line);
}

// Each project observer goes to the first Zone, in order, whose outline holds its position and
// whose floor-to-ceiling range strictly holds its eye height, so an eye exactly at floor or
// ceiling level is counted outside. The midWall, placed and first* vectors must already be sized
// to the Zone count.
void PlaceUgrPositions(PlanCalculation& c) {
    int outside = 0;
    for (const Simulation::UgrObserver& observer : c.observers) {
        bool assigned = false;
        for (std::size_t i = 0; i < c.zones.size() && !assigned; ++i) {
            const Archicad::ProjectZone& zone = c.zones[i];
            if (!Simulation::PointInPolygon(zone.outline, {observer.x, observer.y}))
                continue;
            if (!(zone.floorLevel < observer.eyeZ && observer.eyeZ < zone.floorLevel + zone.height))
                continue;
            c.placed[i].push_back({observer.x, observer.y, observer.eyeZ, observer.dirX, observer.dirY, observer.name});
            assigned = true;
        }
        if (!assigned)
            ++outside;
    }
    if (outside > 0)
        c.log.push_back(std::to_string(outside) +
                        " observador(es) UGR fora das Zonas calculadas (ou com o olho fora da altura da Zona): "
                        "ignorado(s)");
    auto addLoose = [&c](const Simulation::ObserverPoint& o) {
        c.scene.loosePoints.push_back({o.x, o.y, o.z, o.dirX, o.dirY, 0.0});
    };
    // Zone by Zone, the mid-wall observers and then the placed ones are appended as loose points;
    // the recorded start offsets are how IndirectAt finds each run in the loose results.
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
        c.midWall[i] = MidWallObservers(c.zones[i]);
        // The offset is taken from the current size, so points already in loosePoints keep their
        // place ahead of this Zone's run.
        c.firstMidWall[i] = c.scene.loosePoints.size();
        for (const Simulation::ObserverPoint& o : c.midWall[i])
            addLoose(o);
        c.firstPlaced[i] = c.scene.loosePoints.size();
        for (const Simulation::ObserverPoint& o : c.placed[i])
            addLoose(o);
    }
}

// What a Zone without a point in its statistics says in place of Em: how many points it has, where they lie, and
// how many the solids took.
std::string NoStatisticsDetail(std::uint64_t borderPoints, std::size_t solidPoints, const std::string& curves) {
    // With 12 points only in the border band, 3 taken by solids and curves "2 curva(s)", the
    // result is NoPointsText + " na area de tarefa (12 ponto(s) so na faixa de borda, fora das
    // estatisticas; 3" + kSolidPointsText + "; 2 curva(s))"; with neither, it ends " (0 pontos, 2
    // curva(s))".
    std::string detail = borderPoints > 0
                             ? std::string(NoPointsText) + " na area de tarefa (" + std::to_string(borderPoints) +
                                   " ponto(s) so na faixa de borda, fora das estatisticas"
                             : std::string(NoPointsText) + " (0 pontos";
    if (solidPoints > 0)
        detail += "; " + std::to_string(solidPoints) + kSolidPointsText;
    return detail + (borderPoints > 0 || solidPoints > 0 ? "; " : ", ") + curves + ")";
}

// Indirect illuminance over a run of loose points is the total minus the direct value, clamped at
// zero: a total of 500 and a direct 380 give 120, and a total of 320 with a direct 350 gives 0.
// The run must lie inside both result vectors, which holds because it is called only when both
// match the loose-point count.
std::vector<double> IndirectAt(const PlanCalculation& c, std::size_t first, std::size_t count) {
    std::vector<double> values;
    for (std::size_t k = first; k < first + count; ++k) {
        const double indirect = c.result.looseIlluminance[k] - c.result.looseDirectIlluminance[k];
        values.push_back(indirect > 0.0 ? indirect : 0.0);
    }
    return values;
}

// Builds Zone i's drawing from work plane i and its result, then adds its surfaces, border band,
// UGR and verification when asked. It logs the Zone's figures and appends the drawing to
// c.drawings, so the drawings follow the order of the calls.
void BuildZoneDrawing(PlanCalculation& c, std::size_t i, bool looseComplete) {
    const std::string k = std::to_string(i + 1);
    const Archicad::ProjectZone& zone = c.zones[i];
    const Simulation::CalculationGrid& grid = c.scene.planes[i].grid;
    const Simulation::ZoneResult& plane = c.result.zones[i];
    const Archicad::DrawingOptions& options = c.drawingOptions;
    Archicad::ZoneDrawing drawing;
    drawing.zone = &zone;
    drawing.grid = &grid;
    drawing.statistics = plane.statistics;
    drawing.workPlaneHeight = c.settings.workPlaneHeight;
    // A grid that dropped its border band is drawn as narrow, and then no border band outline is
    // made further down.
    drawing.narrow = grid.borderDropped;
    drawing.values = Simulation::ExpandGridValues(grid, plane.illuminance);
    drawing.isolines = Simulation::ComputeIsolines(drawing.values, options.levels);
    // Bands are computed only with the false-colour option, while isolines are always computed.
    if (options.falseColour)
        drawing.bands = Simulation::ComputeIsobands(drawing.values, options.levels);
    drawing.borderBandWidth = c.settings.statisticsBorder;
    // The profile name is read from the stored engine settings for each Zone.
    drawing.engineProfile = U(Simulation::ProfileName(Simulation::DetectProfile(LoadEngineSettings())));
    drawing.task = c.tasks[i];
    drawing.standard = static_cast<std::int32_t>(c.standard);
    Log::Progress("zona " + k + ": curvas e faixas prontas");

    if (c.settings.calculateSurfaces) {
        std::vector<double> walls, ceiling, floor;
        std::size_t panels = 0;
        // Only this Zone's meshes are taken; each one has its own plane and result, both reached
        // through mesh.plane.
        for (const SurfaceMesh& mesh : c.meshes) {
            if (mesh.zone != i)
                continue;
            const Simulation::CalculationPlane& meshPlane = c.scene.planes[mesh.plane];
            const Simulation::ZoneResult& meshResult = c.result.zones[mesh.plane];
            Archicad::PanelDrawing panel;
            panel.panel = mesh.panel;
            panel.statistics = meshResult.statistics;
            // The 3D bands are resampled on a 5 cm grid inside the panel outline, for drawing
            // only; the statistics keep the calculated points.
            if (options.falseColour && options.colourMap3D) {
                panel.bands = Simulation::ResampleGrid(meshPlane.grid, meshResult.illuminance, mesh.panel.outline,
                                                       options.levels, 0.05);
                panel.isolines = Simulation::ComputeIsolines(
                    Simulation::ExpandGridValues(meshPlane.grid, meshResult.illuminance), options.levels);
            }
            ++panels;
            // Kind 2 panels are drawn but stay out of the three pools and the per-surface log
            // line; kind 0 feeds the walls, kind 1 the ceiling and any other kind the floor.
            if (mesh.panel.kind != 2) {
                std::vector<double>& target = mesh.panel.kind == 0 ? walls : mesh.panel.kind == 1 ? ceiling : floor;
                // Raw point values are pooled across panels, so each pool's statistics are taken
                // over all points of all panels of that kind together.
                target.insert(target.end(), meshResult.illuminance.begin(), meshResult.illuminance.end());
                Log::Report("  " + SurfaceStatisticsLine(meshPlane.name, meshResult.statistics));
            }
            drawing.surfaces.push_back(std::move(panel));
        }
        drawing.wallStatistics = Simulation::GridStatisticsOf(walls);
        drawing.ceilingStatistics = Simulation::GridStatisticsOf(ceiling);
        drawing.floorStatistics = Simulation::GridStatisticsOf(floor);
        const Simulation::StandardActivity* row = Simulation::FindStandardActivity(drawing.task.activity);
        // The surface requirements come from the activity's category, or from an empty category
        // when no row is found.
        drawing.surfaceRequirement = Simulation::SurfaceRequirementDefaults(row ? row->category : "");
        Log::Progress("zona " + k + ": " + std::to_string(panels) + " superficie(s) prontas");
    }
    if (!drawing.narrow)
        drawing.borderBandOutline = Simulation::BorderBandOutline(zone.outline, c.settings.statisticsBorder);
    // UGR needs complete loose results; when they are incomplete it is skipped here, and Calculate
    // has already logged the mismatch.
    if (c.settings.calculateUgr && looseComplete) {
        CalculateZoneUgr(zone, c.scene, c.midWall[i], IndirectAt(c, c.firstMidWall[i], c.midWall[i].size()),
                         c.placed[i], IndirectAt(c, c.firstPlaced[i], c.placed[i].size()), drawing.task,
                         c.settings.workPlaneHeight, drawing);
        Log::Progress("zona " + k + ": UGR pronto");
    }
    // SummarizeZoneVerification may fill drawing.requirements; the plain Em and U0 check below
    // runs only when it left them empty.
    if (!drawing.task.activity.empty())
        SummarizeZoneVerification(zone, c.scene, c.settings.workPlaneHeight, drawing);

    const Simulation::GridStatistics& s = drawing.statistics;
    const std::string curves = std::to_string(drawing.isolines.size()) + " curva(s)";
    // A Zone with no point in its statistics reports why, in place of figures.
    if (s.count == 0)
        Log::Report(Utf8FromUniString(zone.name) + ": " +
                    NoStatisticsDetail(Simulation::GridPointsOutsideStatistics(grid), c.solidPoints[i], curves));
    else
        Log::Report(Utf8FromUniString(zone.name) + ": Em " + FormatFixed(s.mean, 0) + " lx, Emin " +
                    FormatFixed(s.min, 0) + " lx, Emax " + FormatFixed(s.max, 0) + " lx, U0 " +
                    FormatFixed(s.uniformity, 2) + " (" + std::to_string(Simulation::GridPointCount(grid)) +
                    " pontos, " + curves + ")");
    if (!drawing.task.activity.empty() && drawing.requirements.empty()) {
        // Without a requirement, both items read SEM DADO and the measured values print as "-".
        const Simulation::ComplianceResult compliance = Simulation::CheckCompliance(s, drawing.task);
        const Simulation::StandardActivity* row = Simulation::FindStandardActivity(drawing.task.activity);
        const std::string activity = row ? std::string(row->task) : drawing.task.activity;
        // Without a point in the statistics there is no Em or U0 to hold against the activity.
        auto verdict = [&compliance](bool met) {
            return !compliance.hasRequirement ? " - SEM DADO" : met ? " - atende" : " - NAO ATENDE";
        };
        const std::string em = compliance.hasRequirement ? FormatFixed(s.mean, 0) + " lx" : "-";
        const std::string u0 = compliance.hasRequirement ? FormatFixed(s.uniformity, 2) : "-";
        Log::Report("  " + std::string(Simulation::ReferenceStandardName(c.standard)) + " (" + activity + "): Em " +
                    em + " / minimo " + FormatFixed(drawing.task.requiredEm, 0) + verdict(compliance.emMet) + "; U0 " +
                    u0 + " / minimo " + FormatFixed(drawing.task.requiredU0, 2) + verdict(compliance.u0Met));
    }
    c.drawings.push_back(std::move(drawing));
}

// Zones spanning (0; 0)-(5; 4) and (6; -1)-(9; 3) on one storey give the box (0; -1)-(9; 4), so
// that storey's legend goes at (10; 4).
void BuildStoreyBoxes(PlanCalculation& c) {
    for (const Archicad::ProjectZone& zone : c.zones) {
        auto [it, inserted] =
            c.storeyBoxes.try_emplace(zone.storey, StoreyBox{zone.minX, zone.minY, zone.maxX, zone.maxY});
        if (!inserted) {
            it->second.minX = std::min(it->second.minX, zone.minX);
            it->second.minY = std::min(it->second.minY, zone.minY);
            it->second.maxX = std::max(it->second.maxX, zone.maxX);
            it->second.maxY = std::max(it->second.maxY, zone.maxY);
        }
    }
}

// Runs inside the undoable step. The layers are ensured and shown, the previous results on the
// calculated storeys are cleared, and then each Zone is drawn in 2D and, with the 3D colour map,
// in 3D. An exception from the 2D drawing ends the step with a general error. The result layers
// are hidden at the end, and that call's code is the step's result.
GSErrCode DrawingStep(PlanCalculation& c) {
    if (GSErrCode err = Archicad::EnsureResultLayers(c.layers); err != NoError)
        return err;
    if (GSErrCode err = Archicad::SetResultLayerVisibility(c.layers, true); err != NoError)
        return err;
    if (GSErrCode err = Archicad::ClearResultLayers(c.layers, c.storeys, c.deleted, &c.deletedPerType); err != NoError)
        return err;
    const Archicad::DrawingOptions& options = c.drawingOptions;
    for (const Archicad::ZoneDrawing& drawing : c.drawings) {
        Log::Progress("desenho 2D");
        try {
            Archicad::DrawZoneResults2D(drawing, c.layers, options, c.drawingLog);
        } catch (const std::exception& e) {
            Log::Progress(std::string("EXCECAO no desenho 2D: ") + e.what());
            return APIERR_GENERAL;
        } catch (...) {
            Log::Progress("EXCECAO desconhecida no desenho 2D");
            return APIERR_GENERAL;
        }
        if (options.falseColour && options.colourMap3D) {
            Archicad::DrawZoneColorMap3D(drawing, c.layers, options, c.drawingLog);
            if (!drawing.surfaces.empty())
                Archicad::DrawZoneSurfacesColorMap3D(drawing, c.layers, options, c.drawingLog);
        }
        Log::Progress("zona desenhada");
    }
    // One colour legend per storey, placed from its StoreyBox.
    if (options.falseColour && options.legend)
        for (const auto& [storey, box] : c.storeyBoxes)
            Archicad::DrawIlluminanceLegend(box.maxX + 1.0, box.maxY, storey, c.layers, options, c.drawingLog);
    Archicad::DocumentationLayers documentation;
    GSErrCode combinations = Archicad::EnsureDocumentationLayers(documentation);
    // A luminaire legend that "Gerar vistas" drew from the same corner stays under the colour legend drawn now.
    if (combinations == NoError)
        for (const auto& [storey, box] : c.storeyBoxes)
            if (const GSErrCode err =
                    Archicad::KeepTableUnderColourLegend(documentation.luminaireLegend, c.layers.legend, storey,
                                                         box.maxX + 1.0, box.maxY, Archicad::LuminaireLegendScale);
                err != NoError)
                c.drawingLog.push_back("a legenda de luminarias nao pode ser posta sob a legenda de cores");
    // Layer combinations are tried only when the documentation layers exist; their code is logged
    // but never ends the step.
    if (combinations == NoError)
        combinations = Archicad::EnsureLightingLayerCombinations(c.layers, documentation, {}, false);
    Log::CheckApiError("Criar as Combinacoes de Camadas", combinations);
    return Archicad::SetResultLayerVisibility(c.layers, false);
}

// Makes one simulation view per calculated storey, then the 3D view only when the 3D colour map
// was drawn; failures are logged without stopping the command.
void MakeViews(PlanCalculation& c) {
    for (short storey : c.storeys) {
        bool created = false, changed = false;
        GSErrCode err = Archicad::EnsureSimulationView(storey, created, changed);
        if (err != NoError)
            Log::CheckApiError("Criar a Vista da simulacao", err);
        else if (created)
            Log::Report("Vista da simulacao criada no Mapa de Vistas para o pavimento " + std::to_string(storey));
        else if (changed)
            Log::Report("Vista da simulacao do pavimento " + std::to_string(storey) +
                        " atualizada (nome e Combinacao de Camadas)");
    }
    if (!(c.drawingOptions.falseColour && c.drawingOptions.colourMap3D))
        return;
    bool created = false, changed = false;
    GSErrCode err = Archicad::EnsureLighting3DView(c.layers, LuminaireLayers(c.scene.luminaires), created, changed);
    if (err != NoError)
        Log::CheckApiError("Criar a Vista \"Luminotecnico 3D\"", err);
    else if (created)
        Log::Report("Vista \"Luminotecnico 3D\" criada no Mapa de Vistas: abra-a para ver o mapa de cores em 3D");
    else if (changed)
        Log::Report("Vista \"Luminotecnico 3D\" atualizada");
    Archicad::ActivateFloorPlan();
    Log::Report(
        "o mapa 3D fica nas camadas \"Solvane - Cor falsa 3D\" (paredes, teto e piso) e \"Solvane - Cor falsa 3D "
        "plano de trabalho\" (desligue-a para ver o piso de cima), ocultas nos Cortes e Elevacoes; aparecem na "
        "Vista \"Luminotecnico 3D\"");
}

void Calculate() {
    Log::BeginCommandLog("calculo em planta");
    // The Zones and luminaires are read from the floor plan: from a worksheet or a section window the current
    // database holds none of them. The guard returns to that window when the command ends.
    FloorPlanGuard guard;
    if (!guard.Switched()) {
        Log::ReportAlert("Nao foi possivel ativar a Planta Baixa para desenhar os resultados.");
        return;
    }
    PlanCalculation c;
    c.zones = Archicad::ZonesForCalculation(c.log);
    if (c.zones.empty()) {
        ReportAll(c.log);
        Log::ReportAlert("Nenhuma Zona para calcular. Selecione as Zonas (ou deixe a selecao vazia para usar todas do "
                         "pavimento atual).");
        return;
    }
    for (const Archicad::ProjectZone& zone : c.zones)
        c.storeys.insert(zone.storey);
    std::vector<Archicad::LuminaireNote> notes;
    std::vector<Simulation::Luminaire> luminaires =
        CollectLuminairesAndObservers(c.storeys, c.excluded, c.observers, c.log, &notes);
    // With no luminaire, the notes decide whether the alert is the fixed text passed here or an
    // account of what was left out.
    if (luminaires.empty()) {
        ReportAll(c.log);
        Log::ReportAlert(NoLuminaireText(
            "Nenhuma luminaria Solvane ligada no(s) pavimento(s) das Zonas. Crie luminarias com \"Importar "
            "luminaria\" ou \"Adicionar fotometria IES\".",
            notes));
        return;
    }
    const Radiance::Installation installation = Radiance::FindInstallation(Archicad::GetAddOnFolder());
    if (!installation.complete) {
        Log::ReportAlert(
            "Radiance nao encontrado ou incompleto. Rode \"Diagnostico: verificar instalacao do Radiance\".");
        return;
    }
    const std::size_t luminaireCount = luminaires.size();
    {
        CalculationDialog dialog(U(std::to_string(c.zones.size()) + " zona(s) e " + std::to_string(luminaireCount) +
                                   " luminaria(s) Solvane ligada(s) no(s) pavimento(s) dessas zonas."),
                                 false, false);
        if (!dialog.Invoke())
            return;
        c.settings = dialog.Settings();
    }
    // Refused before the activities are asked and stored: nothing of the project changes.
    if (const std::vector<std::size_t> outside = ZonesOutsideWorkPlane(c.zones, c.settings.workPlaneHeight);
        !outside.empty()) {
        Log::ReportAlert(WorkPlaneOutsideZonesText(c.zones, outside, c.settings.workPlaneHeight));
        return;
    }
    c.drawingOptions = c.settings.drawing;
    // The drawing scale is set to 25 after copying the dialog's drawing options, overriding
    // whatever they held.
    c.drawingOptions.scale = 25.0;
    // Tasks and standard are reset, so a run without verification carries empty tasks and the
    // default standard.
    c.tasks.assign(c.zones.size(), Simulation::ZoneTask{});
    c.standard = Simulation::ReferenceStandard::Nbr;
    if (c.settings.verifyStandard && !AskActivities(c))
        return;

    Log::Progress("dialogos aceitos; coletando geometria");
    c.scene.luminaires = std::move(luminaires);
    Archicad::CollectSceneGeometry(c.zones, c.excluded, c.settings.workPlaneHeight, c.scene, c.sceneMaterials, c.log);
    Log::Progress("geometria coletada: " + std::to_string(c.scene.polygons.size()) + " triangulo(s)");
    DetectZoneCeilings(c.zones, c.scene, true, c.log);
    // The reflectance review can end the command before anything is drawn.
    if (!ReviewReflectances(c.sceneMaterials, c.settings, c.scene, c.log))
        return;

    Simulation::GridOptions grid;
    grid.workPlaneHeight = c.settings.workPlaneHeight;
    grid.statisticsBorder = c.settings.statisticsBorder;
    grid.wallOffset = c.settings.wallOffset;
    grid.spacing = 0.0;
    // Each Zone gets one work plane, appended in Zone order; plane.zone is set to its index in
    // scene.planes, and LeaveOutSolids and BuildZoneDrawing read it back as scene.planes[i].
    for (const Archicad::ProjectZone& zone : c.zones) {
        Simulation::CalculationPlane plane;
        plane.name = Utf8FromUniString(zone.name);
        plane.zone = static_cast<std::int32_t>(c.scene.planes.size());
        plane.grid = Simulation::CalculationGridFor(zone.outline, zone.floorLevel, grid);
        c.scene.planes.push_back(std::move(plane));
    }
    if (c.settings.calculateSurfaces)
        AddSurfaceMeshes(c);
    // Runs after the surface meshes exist, so their points are filtered as well.
    LeaveOutSolids(c);
    // These vectors are sized even when UGR is off, so that they can be indexed by Zone.
    c.midWall.assign(c.zones.size(), {});
    c.placed.assign(c.zones.size(), {});
    c.firstMidWall.assign(c.zones.size(), 0);
    c.firstPlaced.assign(c.zones.size(), 0);
    if (c.settings.calculateUgr)
        PlaceUgrPositions(c);

    Log::Report("calculo: " + std::to_string(c.zones.size()) + " zona(s), " + std::to_string(luminaireCount) +
                " luminaria(s)");
    ReportAll(c.log);
    Log::Progress("radiance: " + std::to_string(c.scene.planes.size()) + " malha(s)");
    // RunRadiance fills the result and the work folder; when it returns false the command ends and
    // nothing is drawn.
    if (!RunRadiance(c.scene, installation, c.result, c.workFolder))
        return;
    Log::Progress("radiance concluido");

    const std::size_t loose = c.scene.loosePoints.size();
    // Loose results count only when both the totals and the direct values match the number of
    // loose points; otherwise UGR is skipped for every Zone.
    const bool looseComplete =
        c.result.looseIlluminance.size() == loose && c.result.looseDirectIlluminance.size() == loose;
    if (c.settings.calculateUgr && !looseComplete && loose > 0)
        Log::Report("UGR nos observadores nao calculado: o resultado do Radiance trouxe " +
                    std::to_string(c.result.looseIlluminance.size()) + " valor(es) total(is) e " +
                    std::to_string(c.result.looseDirectIlluminance.size()) + " direto(s) para " +
                    std::to_string(loose) + " ponto(s)");
    // Every plane must have a result before the drawings index result.zones by plane.
    if (!HasEveryPlane(c.result, c.scene))
        return;
    for (std::size_t i = 0; i < c.zones.size(); ++i)
        BuildZoneDrawing(c, i, looseComplete);

    BuildStoreyBoxes(c);
    // All drawing goes into one undo entry, and the drawing log is reported whatever the outcome.
    GSErrCode err = Archicad::CallUndoableStep("Solvane: resultados do calculo", [&c] { return DrawingStep(c); });
    ReportAll(c.drawingLog);
    // On failure, the views and the methodology sheet are left untouched and the session report is
    // shown.
    if (err != NoError) {
        Log::CheckApiError("Desenhar os resultados", err);
        HostShowSessionReport();
        return;
    }
    Log::Progress("desenho concluido (erro 0)");
    if (const std::string removed = Archicad::RemovedElementsLine(c.deletedPerType); !removed.empty())
        Log::Report(removed);
    if (c.deleted > 0)
        Log::Report(std::to_string(c.deleted) + " elemento(s) do calculo anterior substituido(s)");
    MakeViews(c);
    // The methodology sheet is written last, from the same settings, standard and drawings.
    UpdateMethodologySheet(c.settings, c.standard, c.drawings);
    Log::Report(
        "resultados nas camadas \"Solvane - Cor falsa\", \"Solvane - Isolux\", \"Solvane - Valores\", \"Solvane - "
        "Legenda\" e \"Solvane - Cor falsa 3D\"; arquivos do calculo em " +
        std::filesystem::path(c.workFolder).string());
    HostShowSessionReport();
}

} // namespace

void CalculateLighting() {
    // Calculate runs through Log::RunCommand together with the text to use if it fails.
    Log::RunCommand(Calculate, "O calculo falhou");
}

} // namespace Kandelor::Commands
