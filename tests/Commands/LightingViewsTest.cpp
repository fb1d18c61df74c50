/*
 * Checks the command that draws the lighting views and the luminaire legend on a small project.
 * Before each test, the fixture opens a new project with two storeys and the standard attributes.
 * LegendTexts counts the texts on the legend layer, so a test can compare one run with the next.
 * The first test runs the command twice and checks three things: the legend does not grow, the
 * report gives a summary, and both layer combinations exist. The second test places luminaires
 * with values too large to show. It checks that the legend cells read "-" where the schedule
 * would, and that the report names each such value.
 */
#include "AddOn/CommandFunctions.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Photometry/ContractReader.hpp"
#include "Scene/SceneProject.hpp"
#include "testing/DrawingFixture.hpp"

#include <algorithm>

#include "api/Attributes.hpp"
#include "api/Views.hpp"

namespace K = Kandelor;

namespace {

class LightingViewsTest : public CommandsTest::HostTest {
protected:
    // Gives every test a known starting point: storeys 0 and 1 at elevations 0 and 3 m, plus the
    // standard attributes that the command draws with.
    void SetUp() override {
        HostTest::SetUp();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
        Host::Fixture::AddStorey(1, 3.0, "Superior");
        Host::Fixture::AddStandardAttributes();
    }
    // Looks the legend layer up by name, which fills in its index, then counts every drawn text
    // whose layer matches that index. If the layer is missing, the count is 0, so a run that made
    // no legend fails the comparison that follows rather than this lookup.
    static std::size_t LegendTexts() {
        API_AttributeHeader layer;
        layer.typeID = API_LayerID;
        layer.name = "Solvane - Legenda de luminarias";
        if (HostSearchAttribute(&layer) != NoError)
            return 0;
        std::size_t count = 0;
        for (const CommandsTest::DrawnText& text : CommandsTest::TextsInCurrentDatabase())
            count += text.layer == layer.index ? 1 : 0;
        return count;
    }
};

// One zone on storey 0 with one lamp in it. A second run must leave exactly as many legend texts
// as the first, so running the command again never draws a second copy of the legend.
TEST_F(LightingViewsTest, TwoRunsLeaveOneLegendPerStoreyAndTheViews) {
    SceneTest::AddZone("Sala", {SceneTest::Rect(0, 0, 4, 4)}, 2.8, 0);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6, 0, API_LampID);
    K::Commands::GenerateLightingViews();
    // The streamed Alerts().front() runs only when the assertion fails, which is when Alerts()
    // holds at least one entry.
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::size_t first = LegendTexts();
    EXPECT_GT(first, 0u);
    // The expected summary gives 1 storey and 1 luminaire type. Both the zone and the single lamp
    // are on storey 0.
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "vistas de simulacao e de projeto prontas em 1 pavimento(s), com 1 tipo(s) de luminaria na "
                        "legenda"),
              lines.end());
    K::Commands::GenerateLightingViews();
    EXPECT_EQ(LegendTexts(), first);
    // Each view the command makes must exist as a named layer combination after the second run.
    for (const char* name : {"Solvane - Simulacao", "Solvane - Projeto"}) {
        API_AttributeHeader combination;
        combination.typeID = API_LayerCombID;
        combination.name = name;
        EXPECT_EQ(HostSearchAttribute(&combination), NoError) << name;
    }
}

// The legend reads the flux and power the schedule shows: a light the calculation refuses and a power no column holds
// read "-", each named in the report with its value.
TEST_F(LightingViewsTest, TheLegendShowsAValueOnlyWhereTheScheduleDoes) {
    namespace P = K::Photometry;
    SceneTest::AddZone("Sala", {SceneTest::Rect(0, 0, 6, 4)}, 2.8, 0);
    // Each call places a cu-3 lamp at (x, 2.0) and 2.6 m high, with its own catalog code and one
    // real parameter overridden. CAT-0 gets a candela multiplier of 1e30 and CAT-1 an input power
    // of 1e300.
    const auto place = [](const char* catalog, const char* name, double value, double x) {
        auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
        SceneTest::SetParameter(parameters, P::MakeTextParameter("kdCatalog", catalog, "Código"));
        SceneTest::SetParameter(parameters, P::MakeParameter(name, P::ContractParameterType::Real, value, "", false));
        SceneTest::PlaceWithParameters(parameters, x, 2.0, 2.6, 0, API_LampID);
    };
    place("CAT-0", "kdCandelaMultiplier", 1e30, 1.0);
    place("CAT-1", "kdInputWatts", 1e300, 3.0);
    K::Commands::GenerateLightingViews();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();

    const auto ies = SceneTest::TestIes("cu-3.ies");
    const std::vector<CommandsTest::DrawnText> legend =
        CommandsTest::TextsOnLayerInCurrentDatabase("Solvane - Legenda de luminarias");
    std::vector<std::string> cells;
    for (const CommandsTest::DrawnText& text : legend) {
        // No legend text may carry 16 or more digits, so an oversized value never reaches the
        // drawing as a long string of digits.
        EXPECT_LT(std::count_if(text.text.begin(), text.text.end(), [](char c) { return c >= '0' && c <= '9'; }), 16)
            << text.text;
        cells.push_back(text.text);
    }
    const std::string lamp = "ARBAY2-95"; // the IES file's lamp
    // These are the cells in drawing order: title, headers, then one row per type. Each row has
    // one text fewer than the headers, because the symbol column adds no text here. Type A keeps
    // the IES power but shows "-" for flux, and type B keeps the flux but shows "-" for power.
    const std::vector<std::string> expected = {"Legenda de luminárias",
                                               "Tipo",
                                               "Símbolo",
                                               "Modelo",
                                               "Lâmpada",
                                               "Qtd.",
                                               "Potência (W)",
                                               "Fluxo (lm)",
                                               "A",
                                               "CAT-0",
                                               lamp,
                                               "1",
                                               K::Commands::FormatFixedComma(ies.inputWatts, 1),
                                               "-",
                                               "B",
                                               "CAT-1",
                                               lamp,
                                               "1",
                                               "-",
                                               K::Commands::FormatFixedComma(P::TotalLuminousFlux(ies), 0)};
    // Comparing the whole vector checks the order the texts are returned in, not only which texts
    // are there.
    EXPECT_EQ(cells, expected);
    const std::vector<std::string> lines = Lines();
    // The refused multiplier is reported against its catalog code, and the oversized power against
    // its type letter, each with the value it had.
    for (const char* line :
         {"CAT-0: kdCandelaMultiplier: 1e+30 passa de 7.85e+23, o maximo que o calculo comporta (fluxo mostrado como "
          "\"-\") - 1 luminaria(s)",
          "tipo B (CAT-1): a coluna de potencia nao comporta 1e+300 W e mostra \"-\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

} // namespace
