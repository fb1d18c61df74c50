// The test layer: created once, a circle each run, and each layer combination reported as it treats the layer.

#include "Diagnostics/TestLayer.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "DiagnosticsFixture.hpp"
#include "Support/Files.hpp"

#include "api/Attributes.hpp"
#include "api/DrawingFields.hpp"

namespace Diagnostics = Kandelor::Diagnostics;
namespace Fixture = Host::Fixture;
using DiagnosticsTesting::ReportTexts;

namespace {

// Uses the DiagnosticsTest base for its temporary folder and reset host.
class TestLayer : public DiagnosticsTesting::DiagnosticsTest {};

// Builds a layer combination's definitions: with flags the combination holds layer 2 with that
// flag value, "1" reported hidden and "0" visible; with null the layerStats entry is left out, so
// the layer is absent from the combination.
Host::Value LayerStats(const char* flags) {
    Host::Value defs = Host::Value::MakeObject();
    if (flags != nullptr) {
        Host::Value stat = Host::Value::MakeArray();
        stat.Push(std::atoi(flags));
        stat.Push(0);
        defs["layerStats"] = Host::Value::MakeObject();
        defs["layerStats"]["2"] = stat; // the test layer will be layer 2
    }
    return defs;
}

TEST_F(TestLayer, EachCombinationIsReportedAndASecondRunFindsTheLayer) {
    // An existing layer is added first so that the new test layer takes index 2, the key
    // LayerStats uses.
    Fixture::AddLayer("Camada existente");
    Fixture::AddAttribute(API_LayerCombID, "Oculta", Host::Value::MakeObject(), LayerStats("1"));
    Fixture::AddAttribute(API_LayerCombID, "Mostra", Host::Value::MakeObject(), LayerStats("0"));
    Fixture::AddAttribute(API_LayerCombID, "Antiga", Host::Value::MakeObject(), LayerStats(nullptr));
    Fixture::SetCurrentWindow(APIWind_FloorPlanID);

    Diagnostics::CreateTestLayer();
    // Only "Mostra" shows the layer, so one combination is counted where it appears.
    const std::vector<std::string> expected{
        "=== Teste de camada ===",
        "Camada \"Solvane - Teste Isolux\": criada agora",
        "Circulo de teste (raio 1 m) criado na origem do pavimento atual.",
        "Combinacoes de camadas no projeto: 3",
        "  \"Oculta\": oculta",
        "  \"Mostra\": VISIVEL  <-- vazaria para esta combinacao",
        "  \"Antiga\": camada AUSENTE da combinacao",
        "Combinacoes onde a camada nova aparece: 1",
        "Confira tambem abrindo as Vistas do Mapa de Vistas: o circulo nao deveria aparecer nelas.",
    };
    EXPECT_EQ(ReportTexts(), expected);
    EXPECT_EQ(Fixture::ReportShownCount(), 1);
    std::string file;
    for (const auto& line : expected)
        file += line + "\n";
    EXPECT_EQ(TestSupport::ReadFile(temp.PrivateFolder() / "Solvane" / "diagnostico_camada.txt"), file);

    // Exactly one circle, radius 1 at the origin, on layer 2.
    const auto circles = Fixture::Elements(API_CircleID);
    ASSERT_EQ(circles.size(), 1u);
    API_Element circle;
    circle.header.guid = circles[0];
    ASSERT_EQ(HostGetElement(&circle), NoError);
    EXPECT_EQ(circle.header.layer, 2);
    const API_ArcType arc = ElementFields::GetArc(circle);
    EXPECT_EQ(arc.r, 1.0);
    EXPECT_EQ(arc.x, 0.0);
    EXPECT_EQ(Fixture::UndoNames().back(), "Solvane: camada de teste");

    // A second run finds the layer already there but still adds a circle, giving two.
    Fixture::ClearReport();
    Diagnostics::CreateTestLayer();
    EXPECT_EQ(ReportTexts()[1], "Camada \"Solvane - Teste Isolux\": ja existia");
    EXPECT_EQ(Fixture::Elements(API_CircleID).size(), 2u);
}

TEST_F(TestLayer, RefusedOutsideTheFloorPlanAndReportedWithoutCombinations) {
    // In a section the step is refused with a single alert line and draws nothing.
    const std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A");
    Fixture::SetCurrentWindow(APIWind_SectionID, section);
    Diagnostics::CreateTestLayer();
    ASSERT_EQ(Fixture::ReportLines().size(), 1u);
    EXPECT_TRUE(Fixture::ReportLines()[0].alert);
    EXPECT_EQ(ReportTexts()[0], "Rode este diagnostico com a Planta Baixa ativa.");
    EXPECT_TRUE(Fixture::Elements(API_CircleID).empty());

    Fixture::ClearReport();
    // Back on the floor plan with no combinations, both counts read 0.
    Fixture::SetCurrentWindow(APIWind_FloorPlanID);
    Diagnostics::CreateTestLayer();
    const auto lines = ReportTexts();
    EXPECT_EQ(lines[3], "Combinacoes de camadas no projeto: 0");
    EXPECT_EQ(lines[4], "Combinacoes onde a camada nova aparece: 0");
}

TEST_F(TestLayer, LayerThatCannotBeCreatedFailsTheStep) {
    Fixture::SetCurrentWindow(APIWind_FloorPlanID);
    // Turning off HostCreateAttribute makes layer creation fail; the step then reports one line,
    // draws no circle and writes no report file.
    Fixture::SwitchOff("HostCreateAttribute");
    Diagnostics::CreateTestLayer();
    const auto lines = ReportTexts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Criar a camada de teste failed: ", 0), 0u) << lines[0];
    EXPECT_TRUE(Fixture::Elements(API_CircleID).empty());
    EXPECT_FALSE(std::filesystem::exists(temp.PrivateFolder() / "Solvane" / "diagnostico_camada.txt"));
}

// An exception inside the step (the host out of memory while the circle is made) is reported with the step's name,
// and the step is rolled back: neither the layer nor a circle is left.
TEST_F(TestLayer, AnExceptionInTheStepIsReportedAndRolledBack) {
    Fixture::SetCurrentWindow(APIWind_FloorPlanID);
    // The project's JSON is kept so the rolled-back step can be shown to leave it identical.
    const std::string before = Fixture::ProjectJson();
    Fixture::SwitchOff("throw:HostCreateElement");
    Diagnostics::CreateTestLayer();
    Fixture::SwitchOff("throw:HostCreateElement", false);
    const auto lines = ReportTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "EXCECAO em Solvane: camada de teste: std::bad_alloc"),
              lines.end());
    ASSERT_FALSE(lines.empty());
    // The step's failure line comes last, after the exception line.
    EXPECT_EQ(lines.back().rfind("Criar a camada de teste failed: APIERR_GENERAL", 0), 0u) << lines.back();
    EXPECT_EQ(Fixture::ProjectJson(), before);
}

} // namespace
