/*
 * Exercises the Radiance command layer against a host test fixture that records progress windows,
 * report lines and alerts. The first test feeds stage and fraction reports straight to
 * ShowSimulationProgress and checks which phases and percentages reach the window. The other two
 * call RunRadiance end to end on small scenes: one checks illuminance against the inverse-square
 * law, the log lines and the stored last run, and one checks that a cancel or a failing
 * installation leaves the saved last run untouched.
 */
#include "Commands/RadianceRun.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"

#include "api/Progress.hpp"

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

using RadianceRunTest = CommandsTest::HostTest;

TEST_F(RadianceRunTest, ProgressSendsWholePercentsOncePerChangeAndOnePhasePerStage) {
    // The window is opened for four phases, matching the four stage changes reported below.
    HostOpenProcessWindow(GS::UniString("t"), 4);
    K::Commands::ProgressState state;
    state.pointCount = 0;
    // 0.0 sends 0, and 0.0049 still rounds to 0 so it is dropped; 0.994 sends 99, and the two
    // reports near 0.995 add a single 100.
    const std::pair<S::SimulationStage, double> reports[] = {
        {S::SimulationStage::Preparation, 0.0},    {S::SimulationStage::Preparation, 0.0049},
        {S::SimulationStage::Preparation, 0.994},  {S::SimulationStage::Preparation, 0.995},
        {S::SimulationStage::Preparation, 0.9951}, {S::SimulationStage::Points, 1.0},
        {S::SimulationStage::Preparation, 1.0},    {S::SimulationStage::Observers, 0.5},
    };
    for (auto [stage, fraction] : reports)
        K::Commands::ShowSimulationProgress(state, stage, fraction);
    HostCloseProcessWindow();

    const Host::ProgressRun& run = Host::Fixture::Progress().runs.back();
    ASSERT_EQ(run.phases.size(), 4u);
    EXPECT_EQ(run.phases[0].text, "Preparando a cena (luminárias e geometria)");
    EXPECT_EQ(run.phases[0].values, (std::vector<std::int32_t>{0, 99, 100}));
    // The point count in the phase text comes from state.pointCount, set to 0 above.
    EXPECT_EQ(run.phases[1].text, "Pontos de cálculo (0)");
    EXPECT_EQ(run.phases[1].values, (std::vector<std::int32_t>{100}));
    EXPECT_EQ(run.phases[2].values, (std::vector<std::int32_t>{100})); // a stage again: a new phase, value sent
    EXPECT_EQ(run.phases[3].text, "Observadores (UGR)");
    EXPECT_EQ(run.phases[2].maxValue, 100);
    EXPECT_TRUE(run.phases[2].showPercent);
    // The first argument is ignored in the Seed stage's text, which carries no count.
    EXPECT_EQ(K::Commands::SimulationStageText(1234, S::SimulationStage::Seed).ToCStr(GS::CC_UTF8),
              "Luz refletida entre as superfícies (semente)");
}

// One isotropic source of 1000 cd, 2 m above three points on a black floor: E = I cos³γ / d². No bounce: the source is
// sampled at fixed points (-dj 0), the same values in every run.
S::Scene SmallScene() {
    S::Scene scene;
    // Zero reflectance makes the floor black, so only direct light reaches the points.
    scene.materials.push_back({"preto", 0.0, 0.0, 0.0});
    scene.polygons.push_back(SimulationTest::Floor(0, 5.0, 0.0));
    scene.luminaires.push_back(SimulationTest::IsotropicSource("lum", 1000.0, 0.0, 0.0, 2.0));
    scene.planes.push_back(SimulationTest::PointRow("linha", {0.0, 1.0, 2.0}, 0.0, 0.0));
    return scene;
}

TEST_F(RadianceRunTest, SuccessfulRunReportsStoresTheLastRunAndClosesTheWindow) {
    UseQuickEngine(0);
    S::SimulationResult result;
    std::u16string folder;
    ASSERT_TRUE(K::Commands::RunRadiance(SmallScene(), SimulationTest::ProjectRadiance(), result, folder))
        << result.error;
    // Working files go under the private folder in Solvane/calculo.
    EXPECT_EQ(std::filesystem::path(folder), temp.PrivateFolder() / "Solvane" / "calculo");
    ASSERT_EQ(result.zones.size(), 1u);
    ASSERT_EQ(result.zones[0].illuminance.size(), 3u);
    // h is 1.9745 m; for i = 1, d² ≈ 4.899, cos ≈ 0.892 and E = I·cosγ/d² ≈ 182 lx, within the 1%
    // tolerance.
    const double h = 2.0 - 0.025 - 0.0005; // the converted sphere hangs below the luminaire's point
    for (int i = 0; i < 3; ++i) {
        const double d2 = h * h + i * i, cosine = h / std::sqrt(d2);
        EXPECT_NEAR(result.zones[0].illuminance[std::size_t(i)], 1000.0 * cosine / d2, 0.01 * 1000.0 * cosine / d2);
    }
    const Host::ProgressRun& run = Host::Fixture::Progress().runs.back();
    EXPECT_EQ(run.title, "Solvane: cálculo de iluminação");
    // Four phases are opened even though a zero-bounce run never reports some of them.
    EXPECT_EQ(run.phaseCount, 4);
    EXPECT_TRUE(run.closed);
    std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    // The first log line echoes the engine settings chosen by UseQuickEngine(0).
    EXPECT_EQ(lines.front(), "motor: Personalizado (reflexões 0, raios 256, supers. 64, res. 128, toler. 0.25, "
                             "limite 0.005)");
    EXPECT_EQ(lines.back().rfind("Radiance: 3 ponto(s) em ", 0), 0u) << lines.back();
    S::LastRun last = K::Commands::LoadLastRun();
    EXPECT_TRUE(last.valid);
    EXPECT_EQ(last.points, 3);
    EXPECT_NEAR(last.relativeCost, 0.02, 1e-12);
}

TEST_F(RadianceRunTest, CancelAndFailureDrawNothingAndKeepTheLastRun) {
    // The saved last run has 7 points; both runs below must leave it in place.
    K::Commands::SaveLastRun({true, 7, 3.0, 1.0, 1});
    // The run is asked between polls of its processes: a closed room of many points keeps rtrace busy long enough
    // for the cancel pressed when the window opened its first phase to be seen.
    S::Scene busy;
    busy.materials.push_back({"branco", 0.8, 0.8, 0.8});
    busy.polygons = SimulationTest::Room(0, 10.0, 10.0, 3.0);
    busy.luminaires.push_back(SimulationTest::IsotropicSource("lum", 1000.0, 5.0, 5.0, 2.9));
    std::vector<double> xs;
    // Ten rows of 400 points, from x = 0.1 to 9.676 m, give 4000 points inside the 10 m room.
    for (int i = 0; i < 400; ++i)
        xs.push_back(0.1 + i * 0.024);
    for (int row = 0; row < 10; ++row)
        busy.planes.push_back(SimulationTest::PointRow("linha", xs, 0.5 + row, 0.75));
    // The fixture presses cancel when the window enters phase 1.
    Host::Fixture::CancelProgressAtPhase(1);
    S::SimulationResult result;
    std::u16string folder;
    EXPECT_FALSE(K::Commands::RunRadiance(busy, SimulationTest::ProjectRadiance(), result, folder));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(Lines().back(), "calculo cancelado - nada foi desenhado.");
    // A cancel is only logged, never shown as an alert.
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(Host::Fixture::Progress().runs.back().closed);

    Host::Fixture::ClearReport();
    Host::Fixture::CancelProgressAtPhase(0);
    // A bin folder that does not exist makes the run fail instead of being cancelled.
    K::Radiance::Installation missing;
    missing.binFolder = temp.root / "sem-radiance";
    EXPECT_FALSE(K::Commands::RunRadiance(SmallScene(), missing, result, folder));
    ASSERT_EQ(Alerts().size(), 1u);
    const std::string alert = Alerts().front();
    EXPECT_EQ(alert.rfind("O calculo falhou: ", 0), 0u) << alert;
    // The alert names the work folder so the user can inspect the files left there.
    EXPECT_NE(alert.find("\nArquivos em: " + std::filesystem::path(folder).string()), std::string::npos) << alert;
    // Neither the cancelled run nor the failed one overwrote the stored last run.
    EXPECT_EQ(K::Commands::LoadLastRun().points, 7);
}

} // namespace
