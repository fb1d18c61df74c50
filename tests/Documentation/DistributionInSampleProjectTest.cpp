#include "AddOn/CommandFunctions.hpp"
#include "Documentation/DistributionLayout.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/SurfaceReflectance.hpp"
#include "Support/LightTable.hpp"
#include "Support/TempEnv.hpp"

#include "testing/AddOnFixture.hpp"

#include <cstdio>
#include <gtest/gtest.h>

#include "Documentation/RadianceRun.hpp"

using namespace Kandelor;
namespace Fixture = Host::Fixture;

// The office of the sample project (6 x 4 m, walls, floor and ceiling slabs), 500 lx with a measured luminaire:
// the copies placed by the command, calculated by Radiance with the project's own surfaces, give an Em within 15 %
// of the estimate the command reported.
TEST(DistributionInSampleProject, RadianceAgreesWithTheEstimate) {
    TestSupport::TempEnv temp;
    Fixture::ResetHost();
    std::string error;
    ASSERT_TRUE(
        Fixture::LoadProjectJson(SceneTest::ReadText(SOLVANE_SOURCE_DIR "/samples/projeto-exemplo.json"), error))
        << error;
    const API_Guid office = GS::ParseGuid("5A1E0000-0000-4000-8000-000000000001").value();
    const API_Guid model =
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 1.0, 1.0, 2.75, 0, API_LampID);
    Fixture::Select({office, model});
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32730, "actions": [
        {"item": 7, "value": 500}, {"item": 8, "check": false}, {"item": 30, "value": 2.75}, {"press": 27}]}]})",
                                    error))
        << error;
    Commands::DistributeLuminaires();
    const std::string& line = Fixture::ReportLines().back().text;
    const std::size_t at = line.find("estimativa Em ");
    ASSERT_NE(at, std::string::npos) << line;
    const double estimated = std::atof(line.c_str() + at + 14);

    Archicad::ProjectZone zone;
    ASSERT_TRUE(Archicad::ReadZone(office, zone));
    std::set<API_Guid> guids;
    std::vector<std::string> log;
    Simulation::Scene scene;
    scene.luminaires = Archicad::CollectLuminaires({0}, guids, log);
    std::vector<Simulation::SurfaceReflectance> rows;
    Archicad::CollectSceneGeometry({zone}, guids, 0.75, scene, rows, log);
    scene.materials = Simulation::SceneMaterials(rows, false);
    Simulation::CalculationPlane plane;
    plane.name = "escritorio";
    Commands::DistributionRoom room = Commands::ZoneOrientation(zone.outline).room;
    Simulation::GridOptions options;
    options.spacing = Commands::EstimateGrid(room).dx;
    plane.grid = Simulation::CalculationGridFor(zone.outline, zone.floorLevel, options);
    scene.planes.push_back(plane);

    const Simulation::SimulationResult result = DocumentationTest::RunQuickCalculation(scene);
    ASSERT_TRUE(result.ok) << result.error;
    const double simulated = result.zones.at(0).statistics.mean;
    std::printf("%s\nRadiance Em %.1f lx (%zu luminarias; %+.1f %% da estimativa)\n", line.c_str(), simulated,
                scene.luminaires.size(), 100.0 * (simulated - estimated) / estimated);
    // The estimate is arithmetic. Over 20 runs at load 28 the simulated mean lies 2.6 % above it and varies by
    // 0.43 lx (0.05 %): the bound is the estimate's own method's tolerance, far from the sampling's.
    TestSupport::RecordLight("Em", simulated, estimated, 0.15 * estimated);
    EXPECT_NEAR(simulated, estimated, 0.15 * estimated);
}
