// The vertical plane on the cut line of the active Section, Elevation or Interior Elevation: illuminance inside
// every Zone the line crosses, drawn into that window.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/Isobands.hpp"
#include "Analysis/Isolines.hpp"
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
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SolidBodies.hpp"

#include "api/Report.hpp"
#include "api/Undo.hpp"

#include <exception>
#include <set>

namespace Kandelor::Commands {

namespace {

// One stretch of the cut line that lies inside a Zone. zone is the Zone's index in the list the
// preparation reads. start and end are positions along the line from its first point, which the
// plane's outline then uses directly as x coordinates.
struct SectionSegment {
    std::uint64_t zone = 0;
    double start = 0.0;
    double end = 0.0;
};

GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// Maps a point from plane coordinates (x along the cut from its first point, y as height) into the
// section window's drawing. It adds alongA to x, then scales by factor and shifts by xOffset; y is
// only shifted. For example, alongA 3, x 2, factor -1 and xOffset 10 give (3 + 2) * -1 + 10 = 5.
struct DrawingMap {
    double alongA = 0.0; // A . axis
    double factor = 1.0;
    double xOffset = 0.0;
    double yOffset = 0.0;
    Simulation::Point2D operator()(Simulation::Point2D p) const {
        return {(alongA + p.x) * factor + xOffset, p.y + yOffset};
    }
};

// Maps every point in place, so isolines and band outlines computed in plane coordinates end up in
// drawing coordinates.
void MapLine(std::vector<Simulation::Point2D>& points, const DrawingMap& map) {
    for (Simulation::Point2D& p : points)
        p = map(p);
}

// Reads the active cut line, lets the preparation read the Zones and luminaires, and builds one
// vertical plane per stretch of the line inside a Zone. It then runs Radiance and draws the
// results. The drawing loop reads scene.planes[k] and result.zones[k] for segment k, so the planes
// are pushed here in segment order.
void Calculate() {
    Log::BeginCommandLog("plano vertical no corte");
    std::vector<std::string> log;
    Archicad::ActiveSectionView view;
    // When the active window has no usable cut line, the reader's log explains why before the
    // general alert.
    if (!Archicad::ReadActiveSectionLine(view, log)) {
        for (const std::string& line : log)
            Log::Report(line);
        Log::ReportAlert("Abra um Corte (ou Elevacao) que atravesse as Zonas e rode o comando com ele ativo.");
        return;
    }
    std::vector<Archicad::ProjectZone> zones;
    std::vector<SectionSegment> segments;
    const Simulation::Point2D a{view.x1, view.y1}, b{view.x2, view.y2};
    // Called by the preparation with the Zones it read. The index i kept in each segment is also
    // the index into zones used later. Stretches under 0.2 long, such as a line that only grazes a
    // corner, are dropped.
    const SeeZones see = [&](std::vector<Archicad::ProjectZone>& read, VerticalSight& sight) {
        for (std::size_t i = 0; i < read.size(); ++i)
            for (const auto& [start, end] : Simulation::LineIntervalsInside(read[i].outline, a, b))
                if (end - start >= 0.2) {
                    segments.push_back({i, start, end});
                    sight.zones.insert(i);
                }
        // Returning false stops the preparation. The alert has already told the user why.
        if (segments.empty()) {
            Log::ReportAlert("A linha deste corte nao atravessa nenhuma Zona. O plano vertical e calculado dentro das "
                             "Zonas que o corte cruza.");
            return false;
        }
        sight.prompt = "Corte " + view.name + ": " + std::to_string(segments.size()) + " trecho(s) dentro de Zonas, ";
        return true;
    };
    VerticalScene prepared;
    if (!PrepareVerticalPlanes(see, "Nenhuma luminaria Solvane ligada no(s) pavimento(s) das Zonas cortadas.", false,
                               zones, prepared, log))
        return;
    const std::size_t luminaireCount = prepared.scene.luminaires.size();
    const Radiance::Installation& installation = prepared.installation;
    const CalculationSettings& settings = prepared.settings;
    Simulation::Scene& scene = prepared.scene;

    const bool facesViewer = settings.verticalPlaneFacesViewer;
    const Simulation::SolidIndex solids = Simulation::IndexSolids(scene.solids, scene.bodies);
    std::size_t leftOut = 0;
    // Each stretch becomes an upright rectangle from the Zone's floor level to floor plus height.
    // For example, a stretch from 1.0 to 4.5 with floor 0 and height 2.8 gives the rectangle (1,
    // 0) to (4.5, 2.8).
    for (const SectionSegment& s : segments) {
        const Archicad::ProjectZone& zone = zones[s.zone];
        const double f = zone.floorLevel, h = zone.height;
        Simulation::Polygon2D outline{{{s.start, f}, {s.end, f}, {s.end, f + h}, {s.start, f + h}}, {}};
        Simulation::CalculationPlane plane;
        plane.name = Utf8FromUniString(zone.name);
        plane.zone = static_cast<std::int32_t>(s.zone);
        plane.grid =
            Simulation::CalculationGridFor(outline, 0.0, Simulation::SurfaceGridOptions(settings.wallOffset, 0.0));
        plane.vertical = true;
        plane.facesDown = false;
        // The origin at the line's first point and the axis along the line turn the outline's x
        // into a world position, matching start and end.
        plane.originX = view.x1;
        plane.originY = view.y1;
        plane.axisX = view.ux;
        plane.axisY = view.uy;
        // With verticalPlaneFacesViewer set, the normal is reversed, so the plane measures light
        // arriving from the other side.
        plane.normalX = facesViewer ? -view.nx : view.nx;
        plane.normalY = facesViewer ? -view.ny : view.ny;
        // A point inside a table or a column would read 0 lx and pull Ev min and U0 down, as on the work plane.
        leftOut += Simulation::LeaveOutSolidsOnPlane(plane, solids, settings.wallOffset);
        scene.planes.push_back(std::move(plane));
    }
    NoteSolidPoints(leftOut, log);
    Log::Report("plano vertical no corte " + view.name + ": " + std::to_string(segments.size()) + " trecho(s), " +
                std::to_string(luminaireCount) + " luminaria(s), face " +
                (facesViewer ? "voltada para o observador" : "voltada para o fundo do corte"));
    for (const std::string& line : log)
        Log::Report(line);

    Simulation::SimulationResult result;
    std::u16string workFolder;
    // Nothing is drawn unless the run succeeds and returns a result for every plane.
    if (!RunRadiance(scene, installation, result, workFolder) || !HasEveryPlane(result, scene))
        return;

    // alongA is the first point's projection onto the line's axis. Adding it makes x a position
    // along the axis from the origin, which is what the section drawing is laid out on.
    const DrawingMap map{view.x1 * view.ux + view.y1 * view.uy, view.drawingSign, view.drawingOffset, 0.0};
    std::vector<Archicad::ProjectZone> planeZones(segments.size());
    std::vector<Simulation::CalculationGrid> drawingGrids(segments.size());
    std::vector<Archicad::ZoneDrawing> drawings;
    // These track the far right and top of all drawn planes, so the legend can be placed past
    // them.
    double maxX = -1e30, maxY = -1e30;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const SectionSegment& s = segments[k];
        const Archicad::ProjectZone& zone = zones[s.zone];
        const Simulation::CalculationGrid& grid = scene.planes[k].grid;
        const Simulation::ZoneResult& plane = result.zones[k];
        // Isolines and bands are traced on the grid in plane coordinates and only then mapped, so
        // the contouring works on a regular grid.
        const Simulation::GridValues values = Simulation::ExpandGridValues(grid, plane.illuminance);
        Archicad::ZoneDrawing drawing;
        drawing.isolines = Simulation::ComputeIsolines(values, settings.drawing.levels);
        for (Simulation::Isoline& line : drawing.isolines)
            MapLine(line.points, map);
        if (settings.drawing.falseColour) {
            drawing.bands = Simulation::ComputeIsobands(values, settings.drawing.levels);
            for (Simulation::Isoband& band : drawing.bands)
                for (Simulation::Polygon2D& polygon : band.polygons) {
                    MapLine(polygon.outer, map);
                    for (auto& hole : polygon.holes)
                        MapLine(hole, map);
                }
        }
        // A copy of the grid in drawing coordinates: x0 is mapped like a point, and dx is scaled
        // by the same factor. When the factor is negative, the grid therefore steps leftward just
        // as the mapped points do.
        Simulation::CalculationGrid& drawn = drawingGrids[k];
        drawn = grid;
        drawn.x0 = (map.alongA + grid.x0) * map.factor + map.xOffset;
        drawn.dx = grid.dx * map.factor;
        drawn.y0 = grid.y0 + map.yOffset;
        Archicad::ProjectZone& planeZone = planeZones[k];
        planeZone.guid = zone.guid;
        planeZone.name = zone.name;
        planeZone.storey = 0;
        // min and max are needed because the map may reverse the direction of the cut.
        const double x1 = map({s.start, 0.0}).x, x2 = map({s.end, 0.0}).x;
        planeZone.minX = std::min(x1, x2);
        planeZone.maxX = std::max(x1, x2);
        planeZone.minY = zone.floorLevel + map.yOffset;
        planeZone.maxY = zone.floorLevel + zone.height + map.yOffset;
        maxX = std::max(maxX, planeZone.maxX);
        maxY = std::max(maxY, planeZone.maxY);
        // The drawing holds pointers into planeZones and drawingGrids. Both were sized before the
        // loop and are never resized in it, so the pointers stay valid until drawing.
        drawing.zone = &planeZone;
        drawing.grid = &drawn;
        drawing.values = Simulation::ExpandGridValues(drawn, plane.illuminance);
        drawing.vertical = true;
        drawing.planeName = U(facesViewer ? "plano vertical, face voltada para o observador"
                                          : "plano vertical, face voltada para o fundo do corte");
        drawing.engineProfile = U(Simulation::ProfileName(Simulation::DetectProfile(LoadEngineSettings())));
        drawing.statistics = plane.statistics;
        drawings.push_back(std::move(drawing));
        Log::Report(
            PlaneStatisticsLine(Utf8FromUniString(zone.name), plane.statistics, Simulation::GridPointCount(grid)));
    }

    // The legend goes 1.0 to the right of the rightmost plane, level with the highest top.
    DrawAndReportVerticalResults("Solvane: plano vertical no corte", drawings, settings.drawing, maxX + 1.0, maxY,
                                 {"neste corte", "no corte " + view.name, "Desenhar os resultados no corte"},
                                 workFolder);
}

} // namespace

// Runs the calculation through Log::RunCommand, so an exception ends in the failure message
// instead of escaping the command.
void CalculateSectionPlane() {
    Log::RunCommand(Calculate, "O calculo falhou");
}

} // namespace Kandelor::Commands
