#pragma once
// Steps the calculation commands share between reading the model and running the simulation: ceilings over the
// Zones, the review of the surface reflectances, the calculation meshes on the room surfaces and the observers in
// the middle of the walls.

#include "Analysis/UgrObserver.hpp"
#include "Commands/CalculationSettings.hpp"
#include "LibraryParts/UgrObserver.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SimulationRecords.hpp"
#include "Simulation/SurfacePanels.hpp"
#include "Simulation/SurfaceReflectance.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Commands {

// One calculation mesh on a surface of a Zone; plane is its calculation plane (and result) in the scene.
struct SurfaceMesh {
    std::uint64_t zone = 0;
    Simulation::SurfacePanel panel;
    std::uint64_t plane = 0;
};

// The luminaires of the storeys that the calculation can convert, and the UGR observers there; the GUIDs of both (of
// every luminaire) go to excluded, so that the scene does not take them for room geometry. notes, when given,
// receives what the log says of each luminaire.
std::vector<Simulation::Luminaire> CollectLuminairesAndObservers(const std::set<short>& storeys,
                                                                 std::set<API_Guid>& excluded,
                                                                 std::vector<Simulation::UgrObserver>& observers,
                                                                 std::vector<std::string>& log,
                                                                 std::vector<Archicad::LuminaireNote>* notes = nullptr);

// The Zones whose height does not hold a work plane at this height above their floors: a plane at a Zone's height
// or above lies in its ceiling or beyond (0 lx, or no point at all), and one below the floor in the ground: a typing
// slip, not a calculation. In the Zones' order.
std::vector<std::size_t> ZonesOutsideWorkPlane(const std::vector<Archicad::ProjectZone>& zones, double workPlaneHeight);

// The alert that refuses such a plane, naming it and each of those Zones with its height.
std::string WorkPlaneOutsideZonesText(const std::vector<Archicad::ProjectZone>& zones,
                                      const std::vector<std::size_t>& outside, double workPlaneHeight);

void DetectZoneCeilings(std::vector<Archicad::ProjectZone>& zones, const Simulation::Scene& scene, bool reportMissing,
                        std::vector<std::string>& log);

Simulation::ReflectanceTable LoadProjectReflectances();
void SaveProjectReflectances(const Simulation::ReflectanceTable& table);

// False only when the user cancelled the review; then nothing changed.
bool ReviewReflectances(std::vector<Simulation::SurfaceReflectance>& rows, const CalculationSettings& settings,
                        Simulation::Scene& scene, std::vector<std::string>& log);

void AddCalculationMesh(const Simulation::SurfacePanel& panel, const std::string& name, std::uint64_t zone,
                        double wallOffset, Simulation::Scene& scene, std::vector<SurfaceMesh>& meshes);

std::vector<Simulation::ObserverPoint> MidWallObservers(const Archicad::ProjectZone& zone);

// What solid matter took out of the planes, after the count of points.
inline constexpr const char* kSolidPointsText =
    " ponto(s) dentro de pilares, paredes e corpos fechados, ou junto a suas faces, deixado(s) fora";

// Says in the log how many points solid matter took out of the planes, when it took any.
void NoteSolidPoints(std::size_t leftOut, std::vector<std::string>& log);

// One Zone wall seen in an interior elevation; outline holds its visible piece once the openings are cut.
struct ElevationWall {
    std::uint64_t zone = 0;
    Simulation::SurfacePanel panel;
    Simulation::FacingWallSegment segment;
    Simulation::Polygon2D outline;
};

// The Zones an interior elevation drawn on this storey can see: those of the storey, and those of other storeys
// whose height reaches into the storey's own (from its level to the next storey's), as a double-height room does.
std::vector<Archicad::ProjectZone> ZonesSeenFromStorey(const std::vector<Archicad::ProjectZone>& zones,
                                                       std::int16_t storey);

// The walls of the Zones that the elevation line (a to b) lies in, facing the view, nearest first along the line.
std::vector<ElevationWall> FindElevationWalls(const std::vector<Archicad::ProjectZone>& zones, Simulation::Point2D a,
                                              Simulation::Point2D b, Simulation::Point2D axis, double length,
                                              Simulation::Point2D view, Simulation::Point2D probe, double depthLimit);

// What the section-plane and walls commands hold once their scene is ready.
struct VerticalScene {
    Radiance::Installation installation;
    CalculationSettings settings;
    Simulation::Scene scene;
};

// The steps the section-plane and walls commands share once they know their Zones and luminaires: the Radiance
// check, the calculation dialog (prompt + the luminaire count), the scene of the Zones they see, the ceilings and
// the reflectance review. False when the command ends there (reported, or cancelled by the user).
bool PrepareVerticalScene(const std::string& prompt, bool wallsMode, std::vector<Archicad::ProjectZone>& zones,
                          const std::set<std::uint64_t>& seenZones, std::vector<Simulation::Luminaire> luminaires,
                          const std::set<API_Guid>& excluded, VerticalScene& out, std::vector<std::string>& log);

// What the view of a section-plane or walls command sees of the project's Zones.
struct VerticalSight {
    std::set<std::uint64_t> zones;  // indices into the Zones as `see` left them
    std::string prompt;             // the calculation dialog's text before the luminaire count
    std::vector<std::string> notes; // log lines that follow those of the luminaires
};
using SeeZones = std::function<bool(std::vector<Archicad::ProjectZone>& zones, VerticalSight& sight)>;

// The whole preparation of both commands: with the floor plan active, the Zones read and `see` choosing those the
// view sees (false when it reported why the command ends), the luminaires of their storeys (none: the alert
// noLuminaires), then PrepareVerticalScene. False when the command ends there.
bool PrepareVerticalPlanes(const SeeZones& see, const std::string& noLuminaires, bool wallsMode,
                           std::vector<Archicad::ProjectZone>& zones, VerticalScene& out,
                           std::vector<std::string>& log);

} // namespace Kandelor::Commands
