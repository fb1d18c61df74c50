#include "AddOn/CommandFunctions.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Scene/SceneProject.hpp"
#include "testing/DrawingFixture.hpp"

#include "api/Attributes.hpp"
#include "api/Views.hpp"

namespace K = Kandelor;

namespace {

class LightingViewsTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
        Host::Fixture::AddStorey(1, 3.0, "Superior");
        Host::Fixture::AddStandardAttributes();
    }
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

TEST_F(LightingViewsTest, TwoRunsLeaveOneLegendPerStoreyAndTheViews) {
    SceneTest::AddZone("Sala", {SceneTest::Rect(0, 0, 4, 4)}, 2.8, 0);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6, 0, API_LampID);
    K::Commands::GenerateLightingViews();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::size_t first = LegendTexts();
    EXPECT_GT(first, 0u);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "vistas de simulacao e de projeto prontas em 1 pavimento(s), com 1 tipo(s) de luminaria na "
                        "legenda"),
              lines.end());
    K::Commands::GenerateLightingViews();
    EXPECT_EQ(LegendTexts(), first);
    for (const char* name : {"Solvane - Simulacao", "Solvane - Projeto"}) {
        API_AttributeHeader combination;
        combination.typeID = API_LayerCombID;
        combination.name = name;
        EXPECT_EQ(HostSearchAttribute(&combination), NoError) << name;
    }
}

} // namespace
