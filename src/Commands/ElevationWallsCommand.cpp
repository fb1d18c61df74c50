// The walls seen in the active Interior Elevation: their visible pieces calculated, checked against the wall
// references of EN 12464-1 and drawn into the elevation.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/Isolines.hpp"
#include "Analysis/ResultGrids.hpp"
#include "Analysis/StandardActivities.hpp"
#include "Analysis/ZoneTaskStorage.hpp"
#include "Commands/CalculationDialog.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Commands/RadianceRun.hpp"
#include "Commands/VerticalDrawing.hpp"
#include "Commands/ZonePreparation.hpp"
#include "Drawing/LegendsAndTables.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Drawing/ResultRemoval.hpp"
#include "Drawing/ZoneResults2D.hpp"
#include "LibraryParts/UgrObserver.hpp"
#include "Simulation/ActiveSection.hpp"
#include "Simulation/ElevationWalls.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SolidBodies.hpp"

#include "api/Report.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"

#include <exception>
#include <set>

namespace Kandelor::Commands {

namespace {

// Builds a host string from UTF-8 text, so accented message texts survive the conversion.
GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// Reads the active view, finds the zone walls facing its line, cuts the openings out of them, and
// adds one vertical plane per remaining piece. It then runs Radiance, checks each piece against
// the wall reference of its zone's category, and draws isolines, bands and stacked summaries into
// the elevation.
void Calculate() {
    Log::BeginCommandLog("paredes na Elevacao Interior");
    std::vector<std::string> log;
    Archicad::ActiveSectionView view;
    // Both a failed read and a view that is not an Interior Elevation end here; the read's own log
    // lines are printed first so the reason reaches the user.
    if (!Archicad::ReadActiveSectionLine(view, log) || !view.isInteriorElevation) {
        for (const std::string& line : log)
            Log::Report(line);
        Log::ReportAlert("Abra uma Elevacao Interior de uma Zona e rode o comando com ela ativa.");
        return;
    }
    // a and b are the ends of the elevation line, axis runs along it, and direction is the way the
    // view looks.
    const Simulation::Point2D a{view.x1, view.y1}, b{view.x2, view.y2}, axis{view.ux, view.uy},
        direction{view.nx, view.ny};
    std::vector<Archicad::ProjectZone> zones;
    std::vector<ElevationWall> walls;
    // PrepareVerticalPlanes calls this with the zones it read. The callback fills walls, captured
    // by reference, and sight; returning false stops the preparation.
    const SeeZones see = [&](std::vector<Archicad::ProjectZone>& read, VerticalSight& sight) {
        // The walls of other storeys lie on the same line in plan but out of the elevation's sight.
        if (view.hasStorey)
            read = ZonesSeenFromStorey(read, view.storey);
        // The probe is the midpoint of the line moved 5 cm in the viewing direction. For a=(0,0),
        // b=(4,0) and direction (0,1), that gives (2, 0.05).
        const Simulation::Point2D probe{(a.x + b.x) / 2.0 + 0.05 * direction.x, (a.y + b.y) / 2.0 + 0.05 * direction.y};
        const double depth = view.depth;
        // The depth gets a 5 cm margin so a wall standing on the depth line is still found. The
        // same search with 0.0 is the retry below, used when the depth excludes every wall.
        walls = FindElevationWalls(read, a, b, axis, view.length, direction, probe, depth > 0.0 ? depth + 0.05 : 0.0);
        bool beyondDepth = false;
        if (walls.empty() && depth > 0.0) {
            walls = FindElevationWalls(read, a, b, axis, view.length, direction, probe, 0.0);
            beyondDepth = !walls.empty();
        }
        if (walls.empty()) {
            Log::ReportAlert("Nenhuma parede de Zona de frente para esta Elevacao Interior. As paredes calculadas sao "
                             "os lados das Zonas em que a linha da elevacao esta, paralelos a ela.");
            return false;
        }
        for (const ElevationWall& wall : walls)
            sight.zones.insert(wall.zone);
        if (beyondDepth)
            sight.notes.push_back(
                "a linha de profundidade da elevacao fica antes da parede: considerada a parede mesmo assim");
        sight.prompt = "Elevacao Interior " + view.name + ": " + std::to_string(walls.size()) + " parede(s) vista(s), ";
        return true;
    };
    VerticalScene prepared;
    // Returns false after reporting by itself. On success, zones holds the zones read and prepared
    // holds the scene, the Radiance installation and the accepted settings.
    if (!PrepareVerticalPlanes(see, "Nenhuma luminaria Solvane ligada no(s) pavimento(s) das Zonas desta elevacao.",
                               true, zones, prepared, log))
        return;
    const std::size_t luminaireCount = prepared.scene.luminaires.size();
    const Radiance::Installation& installation = prepared.installation;
    const CalculationSettings& settings = prepared.settings;
    Simulation::Scene& scene = prepared.scene;

    std::vector<ElevationWall> pieces;
    std::int32_t openings = 0;
    // Each wall is framed in its own plane: u runs along the segment from t0 to t1, and v runs
    // from the zone's floor to floor plus height. Openings cut from that frame leave the pieces.
    for (const ElevationWall& wall : walls) {
        const Archicad::ProjectZone& zone = zones[wall.zone];
        const Simulation::FacingWallSegment& s = wall.segment;
        Simulation::WallPanelFrame frame;
        frame.startX = s.startX;
        frame.startY = s.startY;
        frame.axisX = s.axisX;
        frame.axisY = s.axisY;
        frame.normalX = s.normalX;
        frame.normalY = s.normalY;
        frame.minU = s.t0;
        frame.maxU = s.t1;
        frame.minV = zone.floorLevel;
        frame.maxV = zone.floorLevel + zone.height;
        const Simulation::ElevationWallResult cut = Simulation::ElevationWalls(frame, scene, wall.panel.number);
        for (const Simulation::Polygon2D& piece : cut.pieces) {
            // Each piece copies its wall, keeping zone, segment and panel number. A wall split by
            // a door therefore becomes two entries that share one panel number.
            ElevationWall part = wall;
            part.outline = piece;
            pieces.push_back(std::move(part));
        }
        openings += cut.openingCount;
    }
    if (pieces.empty()) {
        // Nothing would be calculated: say so before running the simulation.
        Log::ReportAlert("As aberturas do modelo cobrem as paredes vistas nesta Elevacao Interior: nao sobra parede "
                         "para calcular.");
        return;
    }
    if (openings > 0)
        log.push_back(std::to_string(openings) +
                      " abertura(s) recortada(s) das paredes vistas (janelas e portas do modelo)");
    // The solid index is built once and reused for every piece.
    const Simulation::SolidIndex solids = Simulation::IndexSolids(scene.solids, scene.bodies);
    std::size_t leftOut = 0;
    for (const ElevationWall& wall : pieces) {
        const Archicad::ProjectZone& zone = zones[wall.zone];
        const Simulation::FacingWallSegment& s = wall.segment;
        const Simulation::GridOptions options =
            Simulation::SurfaceGridOptions(settings.wallOffset, Simulation::PanelSpacing(wall.outline));
        Simulation::CalculationPlane plane;
        plane.name = Utf8FromUniString(zone.name) + " - parede " + std::to_string(wall.panel.number);
        plane.zone = static_cast<std::int32_t>(wall.zone);
        plane.grid = Simulation::CalculationGridFor(wall.outline, 0.0, options);
        plane.vertical = true;
        // The grid origin sits 1 cm off the wall along its normal instead of on the wall's face.
        plane.originX = s.startX + 0.01 * s.normalX;
        plane.originY = s.startY + 0.01 * s.normalY;
        plane.axisX = s.axisX;
        plane.axisY = s.axisY;
        plane.normalX = s.normalX;
        plane.normalY = s.normalY;
        // A cabinet against the wall, a partition's end or a column before it: its points would read 0 lx.
        leftOut += Simulation::LeaveOutSolidsOnPlane(plane, solids, settings.wallOffset);
        // The loops below read scene.planes[k] and result.zones[k] for pieces[k], so they rely on
        // this push order.
        scene.planes.push_back(std::move(plane));
    }
    NoteSolidPoints(leftOut, log);
    Log::Report("paredes vistas na Elevacao Interior " + view.name + ": " + std::to_string(pieces.size()) +
                " trecho(s), " + std::to_string(luminaireCount) + " luminaria(s)");
    for (const std::string& line : log)
        Log::Report(line);

    Simulation::SimulationResult result;
    std::u16string workFolder;
    // HasEveryPlane guards the indexing of result.zones by piece.
    if (!RunRadiance(scene, installation, result, workFolder) || !HasEveryPlane(result, scene))
        return;

    // This is the default that LoadZoneTasks receives through the pointer.
    Simulation::ReferenceStandard standard = Simulation::ReferenceStandard::Nbr;
    std::vector<std::string> taskLines;
    const Simulation::ZoneTaskMap tasks = Archicad::LoadZoneTasks(&standard, &taskLines);
    for (const std::string& line : taskLines)
        Log::Report(line);
    std::int32_t scale = 0;
    if (HostGetDrawingScale(&scale) != NoError || scale <= 0)
        scale = 50;
    // This is 6 mm on paper in model metres: at 1:50 it is 0.3 m.
    const double textGap = double(scale) * 6.0 / 1000.0;
    const double alongA = a.x * axis.x + a.y * axis.y;
    const double factor = view.drawingSign, xOffset = view.drawingOffset, yOffset = 0.0;
    // Maps a position u on a segment to drawing x: the place along the elevation axis, then the
    // view's sign and offset. For alongA 2, axisCosine 1, u0 0 and u 1.5, with sign -1 and offset
    // 10, the result is 6.5.
    auto drawingX = [&](const Simulation::FacingWallSegment& s, double u) {
        return (alongA + s.axisCosine * u + s.u0) * factor + xOffset;
    };
    // minX and maxX span all pieces, and maxTop is the highest zone top; the summaries and the
    // drawing use them.
    double minX = 1e30, maxX = -1e30, maxTop = -1e30;
    for (const ElevationWall& wall : pieces) {
        for (double u : {wall.segment.t0, wall.segment.t1}) {
            minX = std::min(minX, drawingX(wall.segment, u));
            maxX = std::max(maxX, drawingX(wall.segment, u));
        }
        const Archicad::ProjectZone& zone = zones[wall.zone];
        maxTop = std::max(maxTop, zone.floorLevel + zone.height + yOffset);
    }

    std::vector<Archicad::ProjectZone> planeZones(pieces.size());
    std::vector<Simulation::CalculationGrid> drawingGrids(pieces.size());
    std::vector<Archicad::ZoneDrawing> drawings;
    std::vector<double> allValues;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const ElevationWall& wall = pieces[k];
        const Simulation::FacingWallSegment& s = wall.segment;
        const Archicad::ProjectZone& zone = zones[wall.zone];
        const Simulation::CalculationPlane& plane = scene.planes[k];
        const Simulation::ZoneResult& values = result.zones[k];
        allValues.insert(allValues.end(), values.illuminance.begin(), values.illuminance.end());
        auto map = [&](Simulation::Point2D p) { return Simulation::Point2D{drawingX(s, p.x), p.y + yOffset}; };
        Archicad::ZoneDrawing drawing;
        // Isolines are traced in the plane's own coordinates and only then mapped, point by point,
        // into the drawing.
        drawing.isolines = Simulation::ComputeIsolines(Simulation::ExpandGridValues(plane.grid, values.illuminance),
                                                       settings.drawing.levels);
        for (Simulation::Isoline& line : drawing.isolines)
            for (Simulation::Point2D& p : line.points)
                p = map(p);
        if (settings.drawing.falseColour) {
            drawing.bands =
                Simulation::ResampleGrid(plane.grid, values.illuminance, wall.outline, settings.drawing.levels, 0.05);
            for (Simulation::Isoband& band : drawing.bands)
                for (Simulation::Polygon2D& polygon : band.polygons) {
                    for (Simulation::Point2D& p : polygon.outer)
                        p = map(p);
                    for (auto& hole : polygon.holes)
                        for (Simulation::Point2D& p : hole)
                            p = map(p);
                }
        }
        Simulation::CalculationGrid& drawn = drawingGrids[k];
        drawn = plane.grid;
        drawn.x0 = drawingX(s, plane.grid.x0);
        // The step is scaled like drawingX, so the drawn grid lines up with the mapped isolines. A
        // negative sign makes dx negative, and the grid then runs right to left.
        drawn.dx = plane.grid.dx * factor * s.axisCosine;
        drawn.y0 = plane.grid.y0 + yOffset;

        std::string category;
        // The category stays empty when the zone has no stored task or its activity is not in the
        // table. The defaults are then looked up with an empty category.
        if (auto task = tasks.find(Archicad::GuidText(zone.guid)); task != tasks.end())
            if (const Simulation::StandardActivity* row = Simulation::FindStandardActivity(task->second.activity))
                category = row->category;
        const Simulation::SurfaceRequirement reference = Simulation::SurfaceRequirementDefaults(category);
        Simulation::ZoneTask wallTask;
        wallTask.activity = "parede";
        wallTask.requiredEm = reference.wallEm;
        wallTask.requiredU0 = reference.u0;
        wallTask.screenClass = -1;
        const Simulation::ComplianceResult verdict = Simulation::CheckCompliance(values.statistics, wallTask);

        const std::string planeName = plane.name;
        Archicad::ProjectZone& planeZone = planeZones[k];
        planeZone.guid = zone.guid;
        planeZone.name = U(planeName);
        planeZone.storey = 0;
        // Every summary zone spans the extent of all pieces, not only its own wall.
        planeZone.minX = minX;
        planeZone.maxX = maxX;
        planeZone.minY = zone.floorLevel + yOffset;
        planeZone.maxY = maxTop; // stacked below, once every summary is known
        drawing.zone = &planeZone;
        drawing.grid = &drawn;
        // The values are expanded against the drawn grid, not the plane grid, so they line up with
        // the drawing.
        drawing.values = Simulation::ExpandGridValues(drawn, values.illuminance);
        drawing.vertical = true;
        drawing.planeName =
            values.statistics.count == 0
                ? U("parede vista")
                : U("parede vista, EN 12464-1 (referência): mín. " + FormatFixed(reference.wallEm, 0) + " lx " +
                    (verdict.emMet ? "atende" : "NÃO ATENDE") + ", U0 mín. " + FormatFixedComma(reference.u0, 2) + " " +
                    (verdict.u0Met ? "atende" : "NÃO ATENDE"));
        drawing.engineProfile = U(Simulation::ProfileName(Simulation::DetectProfile(LoadEngineSettings())));
        drawing.statistics = values.statistics;
        drawings.push_back(std::move(drawing));
        const std::uint64_t points = Simulation::GridPointCount(plane.grid);
        // A plane with no grid points or no statistics is logged without the EN 12464-1 verdict.
        if (points == 0 || values.statistics.count == 0) {
            Log::Report(PlaneStatisticsLine(planeName, values.statistics, points));
            continue;
        }
        Log::Report(PlaneStatisticsLine(planeName, values.statistics, points) + " - EN 12464-1 min. " +
                    FormatFixed(reference.wallEm, 0) + " lx " + (verdict.emMet ? "atende" : "NAO ATENDE") +
                    ", U0 min. " + FormatFixed(reference.u0, 2) + " " + (verdict.u0Met ? "atende" : "NAO ATENDE"));
    }
    // The summaries stand above the elevation, the first wall's highest: each one is lifted over the real height of
    // the blocks below it (a title and a verdict line are some 12 mm on paper), plus the gap.
    double top = maxTop;
    // Walks backwards, so the last piece's summary sits at maxTop and each earlier one is lifted
    // above it. With two pieces, maxTop 2.7, scale 50, a 12 mm block and a 0.3 m gap, piece 1 sits
    // at 2.7 and piece 0 at 2.7 + 0.6 + 0.3 = 3.6.
    for (std::size_t k = drawings.size(); k-- > 0;) {
        planeZones[k].maxY = top;
        const double block = Archicad::ParagraphBlockHeight(Archicad::ZoneSummaryParagraphs(drawings[k]));
        top += block * double(scale) / 1000.0 + textGap;
    }
    // The combined mean and uniformity are logged only when there is more than one piece.
    if (pieces.size() > 1 && !allValues.empty()) {
        const Simulation::GridStatistics all = Simulation::GridStatisticsOf(allValues);
        Log::Report("todas as paredes vistas: Ev " + FormatFixed(all.mean, 0) + " lx, U0 " +
                    FormatFixed(all.uniformity, 2));
    }

    // The results are placed 1 m to the right of the rightmost piece, with maxTop as the top
    // reference.
    DrawAndReportVerticalResults(
        "Solvane: paredes na Elevacao Interior", drawings, settings.drawing, maxX + 1.0, maxTop,
        {"nesta elevacao", "na Elevacao Interior " + view.name, "Desenhar os resultados na Elevacao Interior"},
        workFolder);
}

} // namespace

// Runs the command through the log wrapper, which reports the given message if the calculation
// fails.
void CalculateInteriorElevationWalls() {
    Log::RunCommand(Calculate, "O calculo falhou");
}

} // namespace Kandelor::Commands
