/*
 * Prepares what the vertical-plane calculations share before they simulate. It checks work-plane
 * heights against the Zones, follows detected ceilings, loads, reviews and stores reflectances,
 * builds calculation meshes and mid-wall observers, and finds the Zones and walls an elevation
 * sees. PrepareVerticalPlanes drives the sequence: with the floor plan active it reads all Zones,
 * lets `see` choose the visible ones and collects their storeys' luminaires. PrepareVerticalScene
 * then checks Radiance, runs the calculation dialog, collects geometry, detects ceilings and
 * reviews reflectances. The Zone indices in VerticalSight point into the vector whose heights
 * DetectZoneCeilings later rewrites.
 */
#include "Commands/ZonePreparation.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "Commands/CalculationDialog.hpp"
#include "Commands/NoLuminaireText.hpp"
#include "Simulation/SceneGeometry.hpp"

#include "AddOn/PreferenceStore.hpp"
#include "AddOn/TextFormat.hpp"
#include "Simulation/LuminaireConversion.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ReflectanceDialog.hpp"
#include "Simulation/SurfacePanels.hpp"

#include <cmath>
#include <limits>

namespace Kandelor::Commands {

namespace {

// A plane typed at the Zone's own height lies on its ceiling's face whatever the last bits of the two numbers.
constexpr double kPlaneAtZoneTopSlack = 1e-6;

} // namespace

std::vector<std::size_t> ZonesOutsideWorkPlane(const std::vector<Archicad::ProjectZone>& zones,
                                               double workPlaneHeight) {
    std::vector<std::size_t> outside;
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (!(workPlaneHeight >= 0.0 && workPlaneHeight < zones[i].height - kPlaneAtZoneTopSlack))
            outside.push_back(i);
    return outside;
}

std::string WorkPlaneOutsideZonesText(const std::vector<Archicad::ProjectZone>& zones,
                                      const std::vector<std::size_t>& outside, double workPlaneHeight) {
    std::string named;
    // Names are joined with ", ", and each carries its height to two decimals with a comma.
    for (std::size_t i : outside)
        named += (named.empty() ? "" : ", ") + Utf8FromUniString(zones[i].name) + " (" +
                 FormatFixedComma(zones[i].height, 2) + " m)";
    return "O plano de trabalho a " + FormatFixedComma(workPlaneHeight, 2) + " m do piso fica fora da altura de " +
           std::to_string(outside.size()) + " Zona(s): " + named +
           ". Digite uma altura menor que a de cada Zona, ou deixe essa(s) Zona(s) fora da selecao.";
}

void DetectZoneCeilings(std::vector<Archicad::ProjectZone>& zones, const Simulation::Scene& scene, bool reportMissing,
                        std::vector<std::string>& log) {
    for (Archicad::ProjectZone& zone : zones) {
        const std::string name = Utf8FromUniString(zone.name);
        Simulation::CeilingDetection ceiling = Simulation::DetectCeiling(zone.outline, zone.floorLevel, scene.polygons);
        // Without a detected ceiling the Zone keeps its own height, and the line is logged only
        // when reportMissing asks for it.
        if (!ceiling.found) {
            if (reportMissing)
                log.push_back("Zona " + name + ": forro nao detectado, paredes e teto usam a altura da Zona (" +
                              FormatFixedComma(zone.height, 2) + " m)");
            continue;
        }
        // Only a difference of 5 mm or more is logged, but the height below is replaced in every
        // case where a ceiling was found.
        if (std::fabs(ceiling.height - zone.height) >= 0.005) {
            // The coverage fraction is rounded to the nearest percent. Example: 0.834 gives 83.9,
            // which truncates to 83, while 0.835 gives 84.
            const long long share = static_cast<long long>(ceiling.coverage * 100.0 + 0.5);
            log.push_back("Zona " + name + ": forro a " + FormatFixedComma(ceiling.height, 2) + " m do piso (" +
                          std::to_string(share) + "% da area), altura da Zona " + FormatFixedComma(zone.height, 2) +
                          " m: paredes e teto seguem o forro");
        }
        zone.height = ceiling.height;
    }
}

Simulation::ReflectanceTable LoadProjectReflectances() {
    Simulation::ReflectanceTable table;
    // With no stored record the table stays default-constructed. The record key must match the one
    // SaveProjectReflectances writes.
    std::vector<std::uint8_t> bytes = Archicad::ReadPreferenceRecord("KDREFL01");
    if (!bytes.empty())
        Simulation::ReadReflectanceTable(std::string(bytes.begin(), bytes.end()), table);
    return table;
}

void SaveProjectReflectances(const Simulation::ReflectanceTable& table) {
    std::string text = Simulation::WriteReflectanceTable(table);
    Archicad::WritePreferenceRecord("KDREFL01", std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool ReviewReflectances(std::vector<Simulation::SurfaceReflectance>& rows, const CalculationSettings& settings,
                        Simulation::Scene& scene, std::vector<std::string>& log) {
    Simulation::ReflectanceTable table = LoadProjectReflectances();
    // Stored corrections are applied first, so the dialog opens with the earlier corrections
    // already in the rows.
    Simulation::ApplyReflectanceTable(rows, table);
    if (settings.reviewReflectances && !rows.empty()) {
        ReflectanceDialog dialog(rows);
        // On cancel the function returns before the rows or scene.materials change.
        if (!dialog.Invoke())
            return false;
        rows = dialog.Rows();
        // Corrections go into the table and the stored record only when the dialog asks for it.
        if (dialog.StoreCorrections()) {
            Simulation::StoreCorrections(rows, table);
            SaveProjectReflectances(table);
        }
    }
    // The scene materials are always built from the final rows, reviewed or not.
    scene.materials = Simulation::SceneMaterials(rows, settings.colouredReflection);
    for (const Simulation::SurfaceReflectance& row : rows) {
        const Simulation::ReflectanceValues& used = row.used;
        // Glass rows show transmittance and both reflectances, and other rows show one
        // reflectance, all as whole percents: 0.8 prints as 80%.
        std::string value = used.glass ? "vidro, TL " + FormatFixed(used.transmittance * 100.0, 0) + "%, RL interna " +
                                             FormatFixed(used.frontReflectance * 100.0, 0) + "%, RL externa " +
                                             FormatFixed(used.backReflectance * 100.0, 0) + "%"
                                       : "refletancia " + FormatFixed(used.reflectance * 100.0, 0) + "%";
        // Any origin above 2 falls to the last text.
        const char* origin = row.origin == 0   ? "estimada"
                             : row.origin == 1 ? "padrao"
                             : row.origin == 2 ? "corrigida antes"
                                               : "corrigida agora";
        log.push_back(value + " (" + origin + "): " + row.name + ", " + FormatFixed(row.area, 2) + " m2");
    }
    return true;
}

void AddCalculationMesh(const Simulation::SurfacePanel& panel, const std::string& name, std::uint64_t zone,
                        double wallOffset, Simulation::Scene& scene, std::vector<SurfaceMesh>& meshes) {
    // The plane count is taken before the push, so it is the index the new plane gets in
    // scene.planes.
    meshes.push_back({zone, panel, scene.planes.size()});
    scene.planes.push_back(Simulation::PanelCalculationPlane(panel, name, wallOffset));
    scene.planes.back().zone = static_cast<std::int32_t>(zone);
}

void NoteSolidPoints(std::size_t leftOut, std::vector<std::string>& log) {
    // Nothing is logged when no point was left out.
    if (leftOut > 0)
        log.push_back(std::to_string(leftOut) + kSolidPointsText + " do calculo");
}

std::vector<Simulation::ObserverPoint> MidWallObservers(const Archicad::ProjectZone& zone) {
    std::vector<Simulation::ObserverPoint> observers;
    for (const Simulation::SurfacePanel& panel :
         Simulation::ZoneSurfacePanels(zone.outline, zone.floorLevel, zone.height)) {
        // Only panels of kind 0 that are at least 1.0 long get an observer.
        if (panel.kind != 0)
            continue;
        const double length = std::hypot(panel.endX - panel.startX, panel.endY - panel.startY);
        if (length < 1.0)
            continue;
        Simulation::ObserverPoint observer;
        // The observer stands at the panel's midpoint, 0.1 along its normal, 1.2 above the floor,
        // looking along the normal. Example: a panel from (0,0) to (4,0) with normal (0,1) gives
        // (2, 0.1, floor + 1.2).
        observer.x = (panel.startX + panel.endX) / 2.0 + 0.1 * panel.normalX;
        observer.y = (panel.startY + panel.endY) / 2.0 + 0.1 * panel.normalY;
        observer.z = zone.floorLevel + 1.2;
        observer.dirX = panel.normalX;
        observer.dirY = panel.normalY;
        observer.name = "parede " + std::to_string(panel.number);
        observers.push_back(observer);
    }
    return observers;
}

std::vector<Archicad::ProjectZone> ZonesSeenFromStorey(const std::vector<Archicad::ProjectZone>& zones,
                                                       std::int16_t storey) {
    const double bottom = Archicad::StoreyElevation(storey);
    double top = std::numeric_limits<double>::infinity();
    // The storey's top is the next storey's elevation when one exists above it, and otherwise
    // infinity. The max check keeps storey + 1 from overflowing.
    if (double next = 0.0; storey < std::numeric_limits<std::int16_t>::max() &&
                           Archicad::FindStoreyElevation(std::int16_t(storey + 1), next) && next > bottom)
        top = next;
    std::vector<Archicad::ProjectZone> seen;
    for (const Archicad::ProjectZone& zone : zones) {
        // Example: a Zone from 0 to 6 on a lower storey, with this storey spanning 3 to 6,
        // overlaps by 3 and is seen. Zones of this storey are always kept.
        const double overlap = std::min(top, zone.floorLevel + zone.height) - std::max(bottom, zone.floorLevel);
        if (zone.storey == storey || overlap > 0.01)
            seen.push_back(zone);
    }
    return seen;
}

std::vector<ElevationWall> FindElevationWalls(const std::vector<Archicad::ProjectZone>& zones, Simulation::Point2D a,
                                              Simulation::Point2D b, Simulation::Point2D axis, double length,
                                              Simulation::Point2D view, Simulation::Point2D probe, double depthLimit) {
    std::vector<ElevationWall> walls;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const Archicad::ProjectZone& zone = zones[i];
        // A Zone qualifies when the probe lies inside it, or when the line a–b runs inside it for
        // at least 0.2.
        bool qualifies = Simulation::PointInPolygon(zone.outline, probe);
        for (const auto& [start, end] : Simulation::LineIntervalsInside(zone.outline, a, b))
            qualifies = qualifies || end - start >= 0.2;
        if (!qualifies)
            continue;
        const std::vector<Simulation::SurfacePanel> panels =
            Simulation::ZoneSurfacePanels(zone.outline, zone.floorLevel, zone.height);
        for (const Simulation::FacingWallSegment& segment :
             Simulation::FacingWallSegments(panels, a, axis.x, axis.y, length, view.x, view.y, depthLimit))
            if (segment.panelIndex < panels.size())
                walls.push_back({i, panels[segment.panelIndex], segment, {}});
    }
    return walls;
}

std::vector<Simulation::Luminaire> CollectLuminairesAndObservers(const std::set<short>& storeys,
                                                                 std::set<API_Guid>& excluded,
                                                                 std::vector<Simulation::UgrObserver>& observers,
                                                                 std::vector<std::string>& log,
                                                                 std::vector<Archicad::LuminaireNote>* notes) {
    // notes may be null; it is passed through unchanged.
    std::vector<Simulation::Luminaire> luminaires = Archicad::CollectLuminaires(storeys, excluded, log, notes);
    // What Radiance's converter cannot take is left out of the calculation alone; the schedule and the tables read it.
    Simulation::LeaveOutUnconvertible(luminaires, log, notes);
    std::set<API_Guid, Archicad::GuidLess> observerGuids;
    Archicad::CollectUgrObservers(observers, storeys, observerGuids);
    // The observers' GUIDs join the excluded set after the luminaires are collected, so that the
    // scene skips both.
    excluded.insert(observerGuids.begin(), observerGuids.end());
    return luminaires;
}

bool PrepareVerticalScene(const std::string& prompt, bool wallsMode, std::vector<Archicad::ProjectZone>& zones,
                          const std::set<std::uint64_t>& seenZones, std::vector<Simulation::Luminaire> luminaires,
                          const std::set<API_Guid>& excluded, VerticalScene& out, std::vector<std::string>& log) {
    // Radiance is checked before the dialog, so a missing installation ends the command without
    // asking anything.
    out.installation = Radiance::FindInstallation(Archicad::GetAddOnFolder());
    if (!out.installation.complete) {
        Log::ReportAlert(
            "Radiance nao encontrado ou incompleto. Rode \"Diagnostico: verificar instalacao do Radiance\".");
        return false;
    }
    {
        CalculationDialog dialog(
            GS::UniString(prompt + std::to_string(luminaires.size()) + " luminaria(s).", GS::CC_UTF8), true, wallsMode);
        if (!dialog.Invoke())
            return false;
        out.settings = dialog.Settings();
    }
    std::vector<Archicad::ProjectZone> seen;
    // Only the seen Zones are copied for the geometry, while the ceilings below are detected on
    // every Zone.
    for (std::uint64_t i : seenZones)
        seen.push_back(zones[i]);
    // The scene is reset so that a reused out carries nothing from an earlier run.
    out.scene = Simulation::Scene{};
    out.scene.luminaires = std::move(luminaires);
    std::vector<Simulation::SurfaceReflectance> rows;
    {
        // The guard keeps the floor plan active only while the geometry is collected.
        FloorPlanGuard guard;
        Archicad::CollectSceneGeometry(seen, excluded, out.settings.workPlaneHeight, out.scene, rows, log);
    }
    DetectZoneCeilings(zones, out.scene, false, log);
    // The reflectance review comes last, and its result becomes the function's result.
    return ReviewReflectances(rows, out.settings, out.scene, log);
}

bool PrepareVerticalPlanes(const SeeZones& see, const std::string& noLuminaires, bool wallsMode,
                           std::vector<Archicad::ProjectZone>& zones, VerticalScene& out,
                           std::vector<std::string>& log) {
    VerticalSight sight;
    std::set<API_Guid> excluded;
    std::vector<Simulation::Luminaire> luminaires;
    std::vector<Archicad::LuminaireNote> notes;
    {
        FloorPlanGuard guard;
        // If the floor plan cannot be activated, the user is alerted and nothing is read.
        if (!guard.Switched()) {
            Log::ReportAlert("Nao foi possivel ativar a Planta Baixa.");
            return false;
        }
        zones = Archicad::ReadAllZones();
        if (!see(zones, sight))
            return false;
        std::set<short> storeys;
        // The storeys come only from the Zones the view sees, so only their luminaires are
        // collected.
        for (std::uint64_t i : sight.zones)
            storeys.insert(zones[i].storey);
        std::vector<Simulation::UgrObserver> observers; // not used on a vertical plane
        luminaires = CollectLuminairesAndObservers(storeys, excluded, observers, log, &notes);
        log.insert(log.end(), sight.notes.begin(), sight.notes.end());
    }
    // With no luminaires the alert is built from the luminaire notes, and the scene is never
    // prepared.
    if (luminaires.empty()) {
        Log::ReportAlert(NoLuminaireText(noLuminaires, notes));
        return false;
    }
    return PrepareVerticalScene(sight.prompt, wallsMode, zones, sight.zones, std::move(luminaires), excluded, out, log);
}

} // namespace Kandelor::Commands
