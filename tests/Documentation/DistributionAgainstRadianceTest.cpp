#include "Documentation/DistributionLayout.hpp"

#include "Analysis/AnalysisLuminaire.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/SimulationRun.hpp"

#include <cstdio>
#include <gtest/gtest.h>

#include "Documentation/RadianceRun.hpp"

#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/Files.hpp"
#include "Support/LightTable.hpp"

using namespace Kandelor;

namespace {

// A copy of the model at each position of the layout, as the distribution places them.
void PlaceCopies(const Simulation::Luminaire& model, const std::vector<Simulation::Point2D>& positions,
                 Simulation::Scene& scene) {
    for (const Simulation::Point2D& p : positions) {
        Simulation::Luminaire copy = model;
        copy.name = "l" + std::to_string(scene.luminaires.size());
        copy.x = p.x;
        copy.y = p.y;
        scene.luminaires.push_back(copy);
    }
}

} // namespace

// The estimate of a 6 x 4 m office against the Radiance calculation of the same empty room: the grid chosen for
// 500 lx, calculated with interreflections, gives an Em within 15 % of what the estimate promised.
TEST(DistributionAgainstRadiance, EstimateOfAnOfficeAgreesWithTheSimulation) {
    Photometry::IesPhotometry photometry;
    ASSERT_TRUE(
        Photometry::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies"), photometry).ok);

    const Commands::ZoneOrientationResult zone = Commands::ZoneOrientation({{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {}});
    Commands::DistributionRoom room = zone.room;
    Simulation::Luminaire model;
    model.name = "modelo";
    model.photometry = photometry;
    model.settings.maintenanceFactor = 0.8;
    model.z = 2.65;
    const Commands::LayoutEstimate chosen = Commands::CandidateGrids(model, room, 500.0 * 1.05, 0.0, 300);
    ASSERT_TRUE(chosen.meetsRequest);
    ASSERT_FALSE(chosen.positions.empty());

    Simulation::Scene scene;
    scene.materials = {{.name = "teto", .r = 0.7, .g = 0.7, .b = 0.7},
                       {.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "piso", .r = 0.2, .g = 0.2, .b = 0.2}};
    const auto box = SimulationTest::Room(0, room.length, room.width, room.ceilingHeight);
    for (std::size_t i = 0; i < box.size(); ++i) {
        Simulation::ScenePolygon face = box[i];
        face.material = i == 0 ? 2 : i == 1 ? 0 : 1;
        scene.polygons.push_back(face);
    }
    PlaceCopies(model, chosen.positions, scene);
    Simulation::CalculationPlane plane;
    plane.name = "escritorio";
    plane.grid = Commands::EstimateGrid(room);
    scene.planes.push_back(plane);

    const Simulation::SimulationResult result = DocumentationTest::RunQuickCalculation(scene);
    ASSERT_TRUE(result.ok) << result.error;
    const double simulated = result.zones.at(0).statistics.mean;
    const double estimated = chosen.statistics.mean;
    std::printf("grade %d x %d, %zu luminarias: estimativa Em %.1f lx, Radiance Em %.1f lx (%.1f %%)\n", chosen.columns,
                chosen.rows, chosen.positions.size(), estimated, simulated,
                100.0 * (simulated - estimated) / estimated);
    // The estimate is arithmetic. Over 20 runs at load 28 the simulated mean lies 0.3 % above it and varies by
    // 0.16 lx (0.02 %): the bound is the estimate's own method's tolerance, far from the sampling's.
    TestSupport::RecordLight("Em", simulated, estimated, 0.15 * estimated);
    EXPECT_NEAR(simulated, estimated, 0.15 * estimated);
}

// A tilted luminaire whose TILT factor where it hangs is 0.5 (half way between 0.7 at 20 degrees and 0.3 at 40): the
// direct light of the estimate and of the calculation's Radiance road, point by point on the work plane.
TEST(DistributionAgainstRadiance, TheDirectLightOfATiltedLuminaireReadsItsTiltFactorAsRadianceDoes) {
    Simulation::Luminaire model;
    model.name = "modelo";
    ASSERT_TRUE(
        Photometry::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies"), model.photometry)
            .ok);
    model.photometry.tiltMode = 1;
    model.photometry.tiltAngles = {0, 20, 40, 90};
    model.photometry.tiltFactors = {1.0, 0.7, 0.3, 0.3};
    model.settings.maintenanceFactor = 1.0;
    model.settings.tiltAngle = 30;
    model.settings.tiltDirection = 60;
    model.rotation = 0.4;
    model.z = 2.7;
    ASSERT_NEAR(Simulation::LuminaireTiltFactor(model), 0.5, 1e-12);

    const Commands::DistributionRoom room = Commands::ZoneOrientation({{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {}}).room;
    const std::vector<Simulation::Point2D> positions = Commands::LayoutPositions(room, 2, 2);
    const Simulation::CalculationGrid grid = Commands::EstimateGrid(room);
    std::vector<Simulation::SensorPoint> nodes;
    for (const Simulation::Point2D& p : Simulation::GridPoints(grid))
        nodes.push_back({p.x, p.y, grid.z, 0.0, 0.0, 1.0});
    const std::vector<double> estimated = Commands::DirectIlluminance(model, positions, nodes);

    Simulation::Scene scene;
    scene.materials = {{.name = "preto", .r = 0, .g = 0, .b = 0}};
    scene.polygons.push_back(SimulationTest::Floor(0, 20.0, 0.0));
    PlaceCopies(model, positions, scene);
    Simulation::CalculationPlane plane;
    plane.name = "plano";
    plane.grid = grid;
    scene.planes.push_back(plane);
    const Radiance::Installation radiance = SimulationTest::ProjectRadiance();
    ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    SimulationTest::TestFolder folder;
    const Simulation::SimulationResult result = Simulation::RunSimulation(
        scene, SimulationTest::DirectOnlyOptions(radiance, folder.path / "calculo"), {}, {}, {});
    ASSERT_TRUE(result.ok) << result.error;
    const std::vector<double> calculated = SimulationTest::EveryPointValue(result);
    ASSERT_EQ(calculated.size(), estimated.size());
    ASSERT_GT(calculated.size(), 1000u);
    double worst = 0.0;
    for (std::size_t i = 0; i < calculated.size(); ++i) {
        // Direct light only, sampled at fixed points (-dj 0): the same in every run. The opening (21 x 16 cm), which
        // Radiance samples and the estimate takes as a point, stays within 2 %.
        EXPECT_NEAR(estimated[i], calculated[i], 0.02 * calculated[i] + 0.05) << "point " << i;
        worst = std::max(worst, std::abs(estimated[i] - calculated[i]) / calculated[i]);
    }
    std::printf("maior desvio ponto a ponto: %.3f %%\n", 100.0 * worst);
}
