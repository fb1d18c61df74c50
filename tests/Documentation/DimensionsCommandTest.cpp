#include "AddOn/CommandFunctions.hpp"
#include "Documentation/DimensionGeometry.hpp"
#include "Documentation/DocumentationFixtures.hpp"
#include "Scene/SceneProject.hpp"
#include "Support/TempEnv.hpp"

#include "api/Attributes.hpp"
#include "api/DimensionFields.hpp"
#include "api/DrawingFields.hpp"
#include "api/Elements.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor;
using namespace DocumentationTest;
namespace Fixture = Host::Fixture;

namespace {

struct Made {
    std::vector<API_DimPoint> points; // of every dimension, one after the other
    std::vector<std::size_t> chainSizes;
    std::size_t lines = 0;
};

Made OnDimensionLayer() {
    Made made;
    for (const API_Element& e : ElementsOnLayer(API_DimensionID, "Solvane - Cotas")) {
        API_ElementMemo memo;
        HostGetElementMemo(e.header.guid, &memo, APIMemoMask_DimensionPoints);
        const auto points = ElementFields::GetDimPoints(memo);
        HostDisposeElementMemo(&memo);
        EXPECT_EQ(ElementFields::GetDimension(e).nDimPoints, static_cast<std::int32_t>(points.size()));
        made.chainSizes.push_back(points.size());
        made.points.insert(made.points.end(), points.begin(), points.end());
    }
    made.lines = ElementsOnLayer(API_LineID, "Solvane - Cotas").size();
    return made;
}

class DimensionsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        layer = Fixture::AddLayer("Luminárias");
        SceneTest::AddZone("Sala", {SceneTest::Rect(0, 0, 4, 3)});
    }
    void Run(const std::string& actions) {
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32670, "actions": )" + actions + "}]}", error))
            << error;
        Commands::DimensionLuminaires();
    }
    TestSupport::TempEnv temp;
    API_AttributeIndex layer = 0;
};

} // namespace

TEST_F(DimensionsCommand, OneLuminaireGivesTwoAxesAndTwoChainsAndARerunReplacesThem) {
    AddLuminaire({.catalog = "A", .x = 1.5, .y = 1.0, .layer = layer});
    Run(R"([{"press": 18}])");
    Made made = OnDimensionLayer();
    EXPECT_EQ(made.lines, 2u);
    ASSERT_EQ(made.chainSizes, (std::vector<std::size_t>{3, 3}));
    // Measured: wall, luminaire, wall; the pieces along the dimension line add up to the wall-to-wall distance.
    EXPECT_NEAR(made.points[0].baseX, 0.0, 1e-9);
    EXPECT_NEAR(made.points[1].baseX, 1.5, 1e-9);
    EXPECT_NEAR(made.points[2].baseX, 4.0, 1e-9);
    EXPECT_NEAR(made.points[2].posX - made.points[0].posX, 4.0, 1e-9);
    EXPECT_NEAR(made.points[5].posY - made.points[3].posY, 3.0, 1e-9);
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: 2 cadeia(s) de cotas e 2 eixo(s) em 1 ambiente(s), na camada \"Solvane - Cotas\".");

    // Offsets large enough to push the dimension lines out of the room: those chains are placed by their reference
    // coordinate, now outside, so a rerun leaves them (only the axes and the chains inside are replaced).
    Run(R"([{"item": 9, "value": 5.0}, {"item": 11, "value": 5.0}, {"press": 18}])");
    Run(R"([{"press": 18}])");
    made = OnDimensionLayer();
    EXPECT_EQ(made.lines, 2u);
    EXPECT_EQ(made.chainSizes.size(), 4u);
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: 2 cadeia(s) de cotas e 2 eixo(s) em 1 ambiente(s), na camada \"Solvane - Cotas\"; 2 "
              "elemento(s) anterior(es) substituido(s).");
}

// Redoing one room keeps the chains of its neighbour, even those measuring their shared wall.
TEST_F(DimensionsCommand, RedoingOneRoomKeepsTheNeighboursChains) {
    SceneTest::AddZone("Copa", {SceneTest::Rect(4, 0, 7, 3)});
    const API_Guid inSala = AddLuminaire({.catalog = "A", .x = 1.5, .y = 1.0, .layer = layer});
    AddLuminaire({.catalog = "A", .x = 5.5, .y = 2.0, .layer = layer});
    Run(R"([{"item": 9, "value": 0.3}, {"item": 11, "value": 0.3}, {"press": 18}])");
    Made made = OnDimensionLayer();
    ASSERT_EQ(made.chainSizes, (std::vector<std::size_t>(4, 3)));

    Fixture::Select({inSala});
    Run(R"([{"press": 18}])");
    made = OnDimensionLayer();
    EXPECT_EQ(made.chainSizes.size(), 4u);
    EXPECT_EQ(made.lines, 4u);
    int copaLuminaire = 0;
    for (const API_DimPoint& p : made.points)
        copaLuminaire += std::abs(p.baseX - 5.5) < 1e-9 && std::abs(p.baseY - 2.0) < 1e-9;
    EXPECT_EQ(copaLuminaire, 2) << "the chains of Copa through its luminaire are gone";
    const auto& lines = Fixture::ReportLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text,
              "Solvane: 2 cadeia(s) de cotas e 2 eixo(s) em 1 ambiente(s), na camada \"Solvane - Cotas\"; 4 "
              "elemento(s) anterior(es) substituido(s).");
}

TEST_F(DimensionsCommand, RefusalsChangeNothing) {
    // No luminaire inside a zone.
    AddLuminaire({.catalog = "A", .x = 9, .y = 9, .layer = layer});
    Run(R"([{"press": 18}])");
    EXPECT_EQ(Fixture::ReportLines().back().text, "Solvane: Nenhuma luminaria Solvane dentro das Zonas.");
    // Neither axes nor dimensions: the alert, the dialog stays; then cancelled.
    AddLuminaire({.catalog = "A", .x = 1, .y = 1, .layer = layer});
    const std::string before = Fixture::ProjectJson();
    Run(R"([{"item": 3, "check": false}, {"item": 4, "check": false}, {"press": 18}, {"press": 19}])");
    EXPECT_EQ(Fixture::ProjectJson(), before);
    bool alerted = false;
    for (const auto& line : Fixture::ReportLines()) {
        alerted |= line.alert && line.text == "Solvane: Marque Eixos, Cotas ou os dois.";
    }
    EXPECT_TRUE(alerted);
    // The layer locked: the host's error and the project as it was.
    Run(R"([{"item": 3, "check": true}, {"item": 4, "check": true}, {"press": 18}])");
    API_AttributeHeader header;
    header.typeID = API_LayerID;
    header.name = "Solvane - Cotas";
    ASSERT_EQ(HostSearchAttribute(&header), NoError);
    Fixture::SetLayerFlags(header.index, 0x0004);
    const std::string locked = Fixture::ProjectJson();
    Run(R"([{"press": 18}])");
    EXPECT_EQ(Fixture::ProjectJson(), locked);
    EXPECT_EQ(Fixture::ReportLines().back().text, "Solvane: Criar as cotas failed: APIERR_READONLY (0x8106038a)");
}

TEST_F(DimensionsCommand, ToolSettingsReopenTheDialogWithTheTypedValues) {
    AddLuminaire({.catalog = "A", .x = 1.5, .y = 1.0, .layer = layer});
    std::string error;
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [
        {"dialog": 32670, "actions": [{"item": 4, "check": false}, {"item": 14, "value": 7}, {"press": 17}]},
        {"dialog": 32670, "actions": [{"press": 18}]}],
        "toolSettings": [{"ok": false}]})",
                                    error))
        << error;
    Commands::DimensionLuminaires();
    EXPECT_EQ(Fixture::User().toolSettingsShown, (std::vector<std::int32_t>{API_DimensionID}));
    // Only axes, with the pen typed before the tool settings; the style stored with it.
    const Made made = OnDimensionLayer();
    EXPECT_EQ(made.lines, 2u);
    EXPECT_TRUE(made.chainSizes.empty());
    EXPECT_EQ(Commands::LoadDimensionStyle().axisPen, 7);
    EXPECT_TRUE(Fixture::User().faults.empty());
}

// Tool settings that cannot be opened end the command: dimensions made with settings other than those the user was
// setting would not be what was asked for. The failure is an alert, and nothing is created or stored.
TEST_F(DimensionsCommand, ToolSettingsThatCannotOpenEndTheCommand) {
    AddLuminaire({.catalog = "A", .x = 1.5, .y = 1.0, .layer = layer});
    const std::string before = Fixture::ProjectJson();
    std::string error;
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [
        {"dialog": 32670, "actions": [{"item": 14, "value": 7}, {"press": 17}]},
        {"dialog": 32670, "actions": [{"press": 18}]}]})",
                                    error))
        << error;
    Fixture::SwitchOff("HostOpenToolSettingsDialog");
    Commands::DimensionLuminaires();
    Fixture::SwitchOff("HostOpenToolSettingsDialog", false);
    const auto& lines = Fixture::ReportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "Solvane: Abrir as configuracoes da ferramenta Cota failed: unknown error 0x81060387 "
                                 "(0x81060387)");
    EXPECT_TRUE(lines.back().alert);
    EXPECT_EQ(Fixture::User().dialogsShown.size(), 1u) << "the dimension dialog is not shown again";
    EXPECT_EQ(Fixture::ProjectJson(), before);
    EXPECT_NE(Commands::LoadDimensionStyle().axisPen, 7) << "the style is stored only with Cotar";
}
