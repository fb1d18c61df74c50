#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Scene/SceneProject.hpp"
#include "Support/TempEnv.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/Memory.hpp"
#include "api/ModuleData.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace Kandelor;
namespace Fixture = Host::Fixture;

namespace {

namespace P = Kandelor::Photometry;

// The parameters of a luminaire of that IES file, its photometry changed, named "Modelo" in the catalog.
std::vector<P::ContractParameter>
Parameters(const std::string& ies, const std::function<void(P::IesPhotometry&)>& change, double dimming = 1.0) {
    P::IesPhotometry photometry = SceneTest::TestIes(ies);
    if (change)
        change(photometry);
    P::LuminaireSettings settings;
    settings.iesFileName = ies;
    std::vector<P::ContractParameter> parameters = P::WriteContractParameters(photometry, settings);
    SceneTest::SetParameter(parameters, P::MakeTextParameter("kdCatalog", "Modelo", "Catalogo"));
    SceneTest::SetParameter(
        parameters, P::MakeParameter("kdDimming", P::ContractParameterType::Real, dimming, "Dimerizacao", false));
    return parameters;
}

void Tilt(P::IesPhotometry& p, std::int32_t geometry, std::vector<double> angles, std::vector<double> factors) {
    p.tiltMode = 1;
    p.tiltGeometry = geometry;
    p.tiltAngles = std::move(angles);
    p.tiltFactors = std::move(factors);
}

std::vector<API_ObjectType> Lamps() {
    std::vector<API_ObjectType> lamps;
    std::vector<API_Guid> guids;
    HostGetElementList(API_LampID, &guids);
    for (const API_Guid& g : guids) {
        API_Element e;
        e.header.guid = g;
        HostGetElement(&e);
        lamps.push_back(ElementFields::GetObject(e));
    }
    return lamps;
}

class DistributeCommand : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        zone = SceneTest::AddZone("Escritorio", {SceneTest::Rect(0, 0, 6, 4)}, 2.8);
        model =
            SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 1.0, 1.0, 2.6, 0, API_LampID);
    }
    void Run(const std::string& actions) {
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32730, "actions": )" + actions + "}]}", error))
            << error;
        Commands::DistributeLuminaires();
    }
    TestSupport::TempEnv temp;
    API_Guid zone, model;
};

} // namespace

TEST_F(DistributeCommand, CopiesStandAtTheCellCentresInOneUndoableStep) {
    Fixture::Select({zone, model});
    Run(R"([{"item": 7, "value": 500}, {"item": 8, "check": false}, {"press": 27}])");
    const std::vector<API_ObjectType> lamps = Lamps();
    ASSERT_FALSE(lamps.empty());
    // The report names the grid; every copy stands at the centre of a cell, its origin at the ceiling height.
    const std::string& line = Fixture::ReportLines().back().text;
    ASSERT_EQ(line.rfind("Solvane: distribuidas ", 0), 0u) << line;
    int columns = 0, rows = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("grade ") + 6, "%d x %d", &columns, &rows), 2);
    ASSERT_EQ(lamps.size(), std::size_t(columns * rows)); // the model, inside the zone, was removed
    for (std::size_t k = 0; k < lamps.size(); ++k) {
        const int i = int(k) % columns;
        const int j = int(k) / columns;
        EXPECT_NEAR(lamps[k].x, (i + 0.5) * 6.0 / columns, 1e-9);
        EXPECT_NEAR(lamps[k].y, (j + 0.5) * 4.0 / rows, 1e-9);
        EXPECT_NEAR(lamps[k].level, 2.8, 1e-9);
    }
    EXPECT_NE(line.find("; 1 luminaria(s) anterior(es) removida(s)"), std::string::npos);
    EXPECT_EQ(Fixture::UndoNames().back(), "Solvane: distribuir luminarias");
    ASSERT_TRUE(Fixture::Undo());
    ASSERT_EQ(Lamps().size(), 1u);
    EXPECT_NEAR(Lamps()[0].x, 1.0, 1e-12);
}

TEST_F(DistributeCommand, RefusalsAndALockedLayerChangeNothing) {
    Fixture::Select({model});
    Run(R"([{"press": 27}])");
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: Selecione UMA Zona e UMA luminaria Solvane (o modelo a copiar) e rode de novo.");
    Fixture::Select({zone});
    Run(R"([{"press": 27}])");
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: Selecione tambem uma luminaria Solvane ligada, no pavimento da Zona: ela e o modelo copiado "
              "na grade.");

    // The model on a locked layer: its copies are refused by the host and the step leaves the project as it was.
    const API_AttributeIndex locked = Fixture::AddLayer("Travada", 0x0004);
    const API_Guid onLocked =
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 9.0, 9.0, 2.6, 0, API_LampID);
    // Moved onto the layer the way a user would have placed it there.
    const_cast<Host::ElementRecord*>(Fixture::Element(onLocked))->head.layer = locked;
    Fixture::Select({zone, onLocked});
    const std::string before = Fixture::ProjectJson();
    Run(R"([{"press": 27}])");
    EXPECT_EQ(Fixture::ProjectJson(), before);
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: As luminarias nao puderam ser distribuidas (camada travada ou oculta?). Nada foi alterado.");
}

// A hall takes a while: the dialog's search shows its progress, a cancel stops it, and nothing is placed.
TEST_F(DistributeCommand, ALongSearchShowsProgressAndStopsOnCancel) {
    const API_Guid hall = SceneTest::AddZone("Galpao", {SceneTest::Rect(10, 0, 40, 20)}, 2.8);
    const API_Guid lamp =
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 12.0, 2.0, 2.6, 0, API_LampID);
    Fixture::Select({hall, lamp});
    Fixture::CancelProgressAtPhase(1);
    Run(R"([{"item": 7, "value": 500}, {"item": 8, "check": true}, {"press": 28}])");
    const Host::ProgressWindow& progress = Fixture::Progress();
    ASSERT_FALSE(progress.runs.empty());
    const Host::ProgressRun& run = progress.runs.front();
    EXPECT_EQ(run.title, "Solvane: distribuir luminárias");
    ASSERT_FALSE(run.phases.empty());
    EXPECT_EQ(run.phases.front().text, "estimando as grades");
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(Lamps().size(), 2u);
}

// A selected Lamp without its parameter list is named before the refusal, and the refusal says it is why the user's
// choice is no model.
TEST_F(DistributeCommand, ASelectedLampWithoutItsParameterListIsNamed) {
    Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.storey = 0;
    spec.fields = Host::Value::MakeObject();
    spec.fields["x"] = 2.0;
    spec.fields["y"] = 2.0;
    const API_Guid bare = Fixture::AddElement(spec);
    Fixture::Select({zone, bare});
    Run(R"([{"press": 27}])");
    std::vector<std::string> lines;
    for (const auto& line : Fixture::ReportLines())
        lines.push_back(line.text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Solvane: luminaria " + Archicad::GuidText(bare) +
                                           " ignorada: a Lampada nao tem lista de parametros (memo) e nao entra no "
                                           "calculo");
    EXPECT_EQ(lines.back(),
              "Solvane: A luminaria selecionada nao serve de modelo: luminaria " + Archicad::GuidText(bare) +
                  " ficou de fora - a Lampada nao tem lista de parametros (memo) e nao entra no calculo.");
    EXPECT_EQ(Lamps().size(), 2u) << "nothing placed";
}

// A bad line of the stored Zone activities is skipped with its report line, and the distribution goes on.
TEST_F(DistributeCommand, ABadStoredActivityLineIsReportedAndTheDistributionGoesOn) {
    const std::string text = "KandelorZoneTasks 2\nnorma\tnbr\n{0B}\ts1.1\t100\t0,7\n" + Archicad::GuidText(zone) +
                             "\ts22.2\t750\t0.7\t-1\n";
    GSHandle block = BMAllocateHandle(GSSize(text.size()), ALLOCATE_CLEAR, 0);
    std::memcpy(*block, text.data(), text.size());
    ASSERT_EQ(HostStoreModuleData("KandelorZoneTasks", 1, 0x5757, block), NoError);
    BMKillHandle(&block);
    Fixture::Select({zone, model});
    Run(R"([{"press": 27}])");
    std::vector<std::string> lines;
    for (const auto& line : Fixture::ReportLines())
        lines.push_back(line.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Solvane: atividades das Zonas: linha 3 ignorada (U0 ilegivel)"),
              lines.end());
    EXPECT_EQ(lines.back().rfind("Solvane: distribuidas ", 0), 0u) << lines.back();
}

// A model whose photometry the estimate cannot read, or reads without any light, is named with why before the dialog,
// and nothing is laid out: every grid would be estimated at 0 lx, and the "best" of them, one luminaire, would have
// replaced the zone's own.
TEST_F(DistributeCommand, AModelTheEstimateCannotReadIsNamedAndNothingIsLaidOut) {
    const struct {
        const char* what;
        std::string ies;
        std::function<void(P::IesPhotometry&)> change;
        double dimming;
        std::string reason;
    } cases[] = {
        {"a type B floodlight",
         "flood-typeB-1.ies",
         {},
         1.0,
         "a estimativa da distribuicao pede uma fotometria tipo C; esta e do tipo B"},
        {"TILT factors all 0", "cu-3.ies",
         [](P::IesPhotometry& p) {
             Tilt(p, 1, {0, 90}, {0, 0});
         },
         1.0, "a fotometria nao emite luz (kdTiltFactors: todos 0)"},
        {"TILT factor 0 where it hangs, upright", "cu-3.ies",
         [](P::IesPhotometry& p) {
             Tilt(p, 1, {0, 45, 90}, {0, 1, 1});
         },
         1.0, "a luminaria nao emite luz (kdTiltFactors: 0 no angulo de TILT em que e lida, 0 graus)"},
        {"TILT factors in a file", "cu-3.ies",
         [](P::IesPhotometry& p) {
             p.tiltMode = 2;
             p.tiltFile = "lampada.tlt";
         },
         1.0, "kdTiltMode: 2, fatores de TILT num arquivo externo, que a estimativa da distribuicao nao le"},
        {"dimmed to 0", "cu-3.ies", {}, 0.0, "a luminaria nao emite luz (kdDimming: 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp(); // the zone and the cu-3 luminaire in it, which stays
        const API_Guid chosen =
            SceneTest::PlaceWithParameters(Parameters(c.ies, c.change, c.dimming), 3.0, 2.0, 2.6, 0, API_LampID);
        Fixture::Select({zone, chosen});
        const std::string before = Fixture::ProjectJson();
        Run(R"([{"press": 27}])");
        EXPECT_EQ(Fixture::ReportLines().back().text,
                  "Solvane: A luminaria selecionada nao serve de modelo: Modelo - " + c.reason + ".");
        EXPECT_TRUE(Fixture::ReportLines().back().alert);
        EXPECT_EQ(Fixture::ProjectJson(), before) << "nothing laid out, nothing removed";
        EXPECT_EQ(Lamps().size(), 2u);
    }
}

namespace {

// The Em the command reports for a 3 x 2 grid of the model in a zone of that outline, at 2.6 m.
double EstimatedEm(const std::vector<P::ContractParameter>& parameters,
                   const std::vector<std::pair<double, double>>& zoneOutline) {
    Fixture::ResetHost();
    Fixture::AddStorey(0, 0.0, "Térreo");
    const API_Guid zone = SceneTest::AddZone("Sala", {zoneOutline}, 2.8);
    const API_Guid model = SceneTest::PlaceWithParameters(parameters, 1.0, 1.0, 2.6, 0, API_LampID);
    Fixture::Select({zone, model});
    std::string error;
    EXPECT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32730, "actions": [{"item": 19, "select": 2},
        {"item": 21, "value": 3}, {"item": 23, "value": 2}, {"item": 30, "value": 2.6}, {"press": 27}]}]})",
                                    error))
        << error;
    Commands::DistributeLuminaires();
    const std::string& line = Fixture::ReportLines().back().text;
    const std::size_t at = line.find("estimativa Em ");
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_NE(line.find("grade 3 x 2"), std::string::npos) << line;
    return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + 14);
}

} // namespace

// The estimate reads the model's TILT factor as its copies hang in the world: factors of 0.5 halve its Em; a lamp
// lying horizontal in the luminaire, upright with its y axis along the world's, reads the factor at 90 also in a zone
// whose frame turns that axis (its longest wall along y).
TEST_F(DistributeCommand, TheEstimateReadsTheTiltFactorAsTheCopiesHang) {
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> outline;
        std::function<void(P::IesPhotometry&)> change;
        double factor;
    } cases[] = {
        {"factors of 0.5", SceneTest::Rect(0, 0, 6, 4),
         [](P::IesPhotometry& p) {
             Tilt(p, 1, {0, 90}, {0.5, 0.5});
         },
         0.5},
        {"lamp horizontal, zone along y", SceneTest::Rect(0, 0, 4, 6),
         [](P::IesPhotometry& p) {
             Tilt(p, 3, {0, 90}, {1.0, 0.5});
         },
         0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double plain = EstimatedEm(Parameters("cu-3.ies", {}), c.outline);
        const double read = EstimatedEm(Parameters("cu-3.ies", c.change), c.outline);
        ASSERT_GT(plain, 100.0);
        // Both are printed in whole lux.
        EXPECT_NEAR(read, c.factor * plain, 1.0);
    }
}
