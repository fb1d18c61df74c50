// The calculable sample with its office's ceiling slab drawn with 30 000 vertices, from the project to Radiance and
// back: its scene reaches the programs in a form they read, traced by enclosures in the frozen building, and its
// direct light is the plain sample's at every point.

#include "Support/ManyVertexSlab.hpp"
#include "Commands/ZonePreparation.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/SurfacePanels.hpp"
#include "Simulation/SurfaceReflectance.hpp"
#include "Simulation/TestFolder.hpp"

#include "project/ProjectFile.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace {

namespace A = Kandelor::Archicad;
namespace S = Kandelor::Simulation;

struct Traced {
    std::vector<std::vector<double>> planes;
    std::size_t polygons = 0;
    std::string error;
};

// The work planes and room surfaces of the project's Zones, direct light only, traced by enclosures.
Traced DirectLight(const std::filesystem::path& project, const std::filesystem::path& work) {
    Traced traced;
    Host::Fixture::ResetHost();
    if (!Host::ProjectFile::Open(project, traced.error))
        return traced;
    const Kandelor::Radiance::Installation radiance = SimulationTest::ProjectRadiance();
    std::vector<A::ProjectZone> zones = A::ReadAllZones();
    std::set<API_Guid> excluded;
    std::vector<S::UgrObserver> observers;
    std::vector<std::string> log;
    S::Scene scene;
    scene.luminaires = Kandelor::Commands::CollectLuminairesAndObservers({0}, excluded, observers, log);
    std::vector<S::SurfaceReflectance> rows;
    A::CollectSceneGeometry(zones, excluded, 0.75, scene, rows, log);
    scene.materials = S::SceneMaterials(rows, false);
    traced.polygons = scene.polygons.size();
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const A::ProjectZone& zone = zones[z];
        const std::string name = "zona " + std::to_string(z);
        S::CalculationPlane plane;
        plane.name = name;
        plane.grid = S::CalculationGridFor(zone.outline, zone.floorLevel + 0.75, S::GridOptions{});
        scene.planes.push_back(plane);
        const std::vector<S::SurfacePanel> panels = S::ZoneSurfacePanels(zone.outline, zone.floorLevel, zone.height);
        for (std::size_t k = 0; k < panels.size(); ++k)
            scene.planes.push_back(S::PanelCalculationPlane(panels[k], name + " " + std::to_string(k), 0.05));
    }
    S::SimulationOptions options;
    options.workFolder = work;
    options.binFolder = radiance.binFolder;
    options.libFolder = radiance.libFolder;
    options.processCount = 2;
    options.useEngineSettings = true;
    // Direct light alone, each source sampled at fixed points (-dj 0): the same values in every run.
    options.engine.ambientBounces = 0;
    const S::SimulationResult result = S::RunSimulation(scene, options, {}, {}, {});
    if (!result.ok) {
        traced.error = result.error;
        return traced;
    }
    for (const S::ZoneResult& plane : result.zones)
        traced.planes.push_back(plane.illuminance);
    return traced;
}

TEST(ManyVertexSlab, ReachesRadianceAndReadsThePlainSamplesDirectLight) {
    SimulationTest::TestFolder folder;
    std::string error;
    ASSERT_TRUE(TestSupport::WriteManyVertexSlabProject(0, folder.path / "simples.json", error)) << error;
    ASSERT_TRUE(TestSupport::WriteManyVertexSlabProject(30'000, folder.path / "laje.json", error)) << error;
    const Traced plain = DirectLight(folder.path / "simples.json", folder.path / "calculo_simples");
    const Traced slab = DirectLight(folder.path / "laje.json", folder.path / "calculo_laje");
    ASSERT_EQ(plain.error, "");
    ASSERT_EQ(slab.error, "");
    // The slab's sides: one face per vertex where the plain slab has four.
    EXPECT_EQ(slab.polygons, plain.polygons + 30'000 - 4);
    // The building is frozen once and each enclosure traced in its own scene.
    EXPECT_TRUE(std::filesystem::exists(folder.path / "calculo_laje" / "building.oct"));
    ASSERT_EQ(slab.planes.size(), plain.planes.size());
    ASSERT_GE(plain.planes.size(), 14u); // the work plane, walls, ceiling and floor of both rooms
    std::size_t points = 0;
    for (std::size_t k = 0; k < plain.planes.size(); ++k) {
        ASSERT_EQ(slab.planes[k].size(), plain.planes[k].size()) << k;
        for (std::size_t i = 0; i < plain.planes[k].size(); ++i, ++points)
            ASSERT_NEAR(slab.planes[k][i], plain.planes[k][i], 1e-4 * plain.planes[k][i] + 1e-6) << k << " " << i;
    }
    EXPECT_GT(points, 5'000u);
    Host::Fixture::ResetHost();
}

} // namespace
