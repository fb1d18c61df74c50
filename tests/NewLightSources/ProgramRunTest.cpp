// An object of a project turned into a luminaire by the program, as a user runs it, and the luminaire calculated.

#include "NewLightSources/CommandFixture.hpp"

#include "LightSources/IesFileChoice.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Support/RunProgram.hpp"

#include <fstream>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;
using NewLightSourcesTest::TestIes;

namespace {

class ProgramRunTest : public NewLightSourcesTest::CommandTest {};

TEST_F(ProgramRunTest, SelectedObjectBecomesALampWhoseContractCalculatesLikeTheFile) {
    const API_Guid object = PlaceObject(API_ObjectID, 1.0, 2.0, 2.6, 0.5);
    const auto project = env.root / "projeto.json";
    std::ofstream(project) << Fixture::ProjectJson();
    const auto answers = env.root / "respostas.json";
    std::ofstream(answers)
        << R"({"files": [")" << TestIes("cu-3.ies")
        << R"("], "dialogs": [{"dialog": 32600, "actions": [{"item": 13, "value": 1.0}, {"press": 35}]}]})";

    const auto run = TestSupport::RunProgram(
        {SOLVANE_BINARY_DIR "/solvane", "run", project.string(), "--command", "32503", "--select", object.ToString(),
         "--answers", answers.string(), "--previews", (env.root / "previas").string()},
        env.root / "run",
        {"TMPDIR=" + env.root.string(), "SOLVANE_CONFIG_DIR=" + (env.root / "config").string(),
         "SOLVANE_DATA_DIR=" + special.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("objeto colocado substituido por uma luminaria no mesmo lugar"), std::string::npos)
        << run.out;

    // The three previews, as the dialog drew them, for a person to look at.
    for (const int item : {29, 31, 33})
        EXPECT_TRUE(std::filesystem::is_regular_file(env.root / "previas" /
                                                     ("dialogo-32600-1-item-" + std::to_string(item) + ".png")))
            << item;

    // Open what the program saved.
    std::ifstream in(project);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    ASSERT_TRUE(Fixture::LoadProjectJson(saved, error)) << error;
    const auto lamps = Fixture::Elements(API_LampID);
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_TRUE(Fixture::Elements(API_ObjectID).empty());
    API_Element lamp;
    lamp.header.guid = lamps[0];
    ASSERT_EQ(HostGetElement(&lamp), NoError);
    const API_ObjectType placed = ElementFields::GetObject(lamp);

    const K::Photometry::IesPhotometry original = NewLightSourcesTest::ReadTestIes("cu-3.ies");
    K::Photometry::IesPhotometry stored;
    std::vector<K::Photometry::ContractParameter> contract;
    ASSERT_TRUE(ReadPartPhotometry(placed.libInd, stored, &contract));
    ASSERT_NO_FATAL_FAILURE(NewLightSourcesTest::ExpectSamePhotometry(stored, original));

    // The placed luminaire, from its part's contract, lights a floor as the file itself does.
    const auto radiance = SimulationTest::ProjectRadiance();
    ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    auto illuminance = [&](const K::Photometry::IesPhotometry& photometry, const K::Photometry::LuminaireSettings& s,
                           const std::string& folder) {
        K::Simulation::Scene scene;
        scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
        scene.polygons.push_back(SimulationTest::Floor(0, 10.0, 0.0));
        K::Simulation::Luminaire l;
        l.name = "l";
        l.photometry = photometry;
        l.settings = s;
        l.x = placed.x, l.y = placed.y, l.z = placed.level, l.rotation = placed.angle;
        scene.luminaires = {l};
        scene.planes.push_back(SimulationTest::PointRow("piso", {-1.0, 0.0, 1.0, 2.0, 3.0}, 2.0, 0.8));
        K::Simulation::SimulationOptions o;
        o.workFolder = env.root / folder;
        o.binFolder = radiance.binFolder;
        o.libFolder = radiance.libFolder;
        o.processCount = 1;
        o.useEngineSettings = true;
        // Direct light alone, each source sampled at fixed points (-dj 0): the same values in every run.
        o.engine.ambientBounces = 0;
        const auto r = K::Simulation::RunSimulation(scene, o, {}, {}, {});
        EXPECT_TRUE(r.ok) << r.error;
        return r.ok ? r.zones[0].illuminance : std::vector<double>{};
    };
    K::Photometry::LuminaireSettings fileSettings;
    fileSettings.maintenanceFactor = 1.0;
    const auto fromFile = illuminance(original, fileSettings, "arquivo");
    const auto fromPart = illuminance(stored, K::Photometry::ReadLuminaireSettings(contract), "peca");
    ASSERT_EQ(fromFile.size(), 5u);
    ASSERT_EQ(fromPart.size(), 5u);
    for (std::size_t i = 0; i < fromFile.size(); ++i) {
        EXPECT_GT(fromFile[i], 1.0);
        EXPECT_NEAR(fromPart[i], fromFile[i], fromFile[i] * 0.001) << i;
    }
}

} // namespace
