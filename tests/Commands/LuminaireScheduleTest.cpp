#include "AddOn/CommandFunctions.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Scene/SceneProject.hpp"

#include "api/Windows.hpp"

namespace K = Kandelor;
namespace P = Kandelor::Photometry;

namespace {

class LuminaireScheduleTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
    }
    static API_Guid PlaceType(int n, double x, double y) {
        auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
        SceneTest::SetParameter(parameters, P::MakeTextParameter("kdCatalog", "CAT-" + std::to_string(n), "Código"));
        return SceneTest::PlaceWithParameters(parameters, x, y, 2.8);
    }
};

TEST_F(LuminaireScheduleTest, TwentySevenTypesGetCodesUpToAAAndEachRoomItsLuminaires) {
    SceneTest::AddZone("Sala A", {SceneTest::Rect(0, 0, 10, 4)});
    SceneTest::AddZone("Sala B", {SceneTest::Rect(8, 0, 14, 4)}); // overlaps Sala A from x 8 to 10
    for (int n = 0; n < 27; ++n)
        PlaceType(n, 0.3 + 0.35 * n, 2.0);
    PlaceType(0, 12.0, 2.0);
    PlaceType(0, 30.0, 2.0); // outside both Zones
    K::Commands::LuminaireScheduleSheet();

    API_WindowInfo current;
    ASSERT_EQ(HostGetCurrentWindow(&current), NoError);
    ASSERT_EQ(current.typeID, APIWind_WorksheetID);
    API_DatabaseDetails details;
    ASSERT_EQ(HostGetDatabaseInfo(&current, &details), NoError);
    EXPECT_EQ(K::Commands::Utf8FromUniString(details.ref), "QDL01");
    EXPECT_EQ(K::Commands::Utf8FromUniString(details.name), "Quadro de luminárias");
    const auto texts = CommandsTest::TextsInCurrentDatabase();
    for (const char* part : {"Quadro de luminárias", "Luminárias por ambiente", "AA", "CAT-26", "Sala B"})
        EXPECT_TRUE(CommandsTest::AnyTextContains(texts, part)) << part;
    // Luminaires at x 8.05 .. 9.8 lie under both Zones: they count in Sala A only, and the table says so.
    EXPECT_TRUE(CommandsTest::AnyTextContains(texts, "sob mais de uma Zona contada(s) só na primeira"));
    EXPECT_TRUE(CommandsTest::AnyTextContains(texts, "1 luminária(s) dos pavimentos fora das Zonas listadas"));
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "quadro de luminarias: 27 tipo(s), 29 luminaria(s), 2 Zona(s) - Folha de Trabalho QDL01"),
              lines.end());
}

TEST_F(LuminaireScheduleTest, WithoutZonesNoWorksheetIsMade) {
    PlaceType(0, 1.0, 1.0);
    K::Commands::LuminaireScheduleSheet();
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Nenhuma Zona com luminarias Solvane ligadas. Selecione as Zonas (ou "
                                                  "deixe a selecao vazia para usar as do pavimento atual)."}));
    std::vector<API_DatabaseInfo> sheets;
    HostGetWorksheetDatabases(&sheets);
    EXPECT_TRUE(sheets.empty());
}

} // namespace
