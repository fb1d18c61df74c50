/*
 * Tests the UGR table command against a host fixture: before each test the fixture opens a new
 * project with one storey, and it offers helpers that select elements and list the worksheets as
 * "reference name". Each test selects luminaires, runs the command once, then reads the report
 * lines, the alerts, the worksheets and the texts drawn in the current database. Together they
 * cover one table on the next free numbered worksheet, an empty or cancelled run that creates
 * nothing, and a selected Lamp without a parameter list that is named with its reason.
 */
#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/TabularUgr.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"

#include "api/Selection.hpp"
#include "api/Windows.hpp"

namespace K = Kandelor;
namespace S = Kandelor::Simulation;
namespace P = Kandelor::Photometry;

namespace {

class UgrTableSheetTest : public CommandsTest::HostTest {
protected:
    // The base setup runs first, then a fresh project with storey index 0 at level 0.0, so every
    // test starts without worksheets.
    void SetUp() override {
        HostTest::SetUp();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
    }
    static void Select(const std::vector<API_Guid>& guids) { Host::Fixture::Select(guids); }
    // Each entry joins the worksheet's reference and name with one space, e.g. "UGR01 Outra", in
    // the order the host lists them.
    static std::vector<std::string> WorksheetReferences() {
        std::vector<std::string> refs;
        std::vector<API_DatabaseInfo> sheets;
        HostGetWorksheetDatabases(&sheets);
        for (const API_DatabaseInfo& sheet : sheets) {
            API_DatabaseDetails details;
            HostGetDatabaseInfo(&sheet, &details);
            refs.push_back(K::Commands::Utf8FromUniString(details.ref) + " " +
                           K::Commands::Utf8FromUniString(details.name));
        }
        return refs;
    }
};

// One table costs 190 standard-room ratings: the test runs the command once, in a project whose UGR01 is taken.
TEST_F(UgrTableSheetTest, OneTablePerTypeOnTheNextNumberedWorksheet) {
    API_DatabaseInfo other;
    other.typeID = APIWind_WorksheetID;
    // Taking UGR01 beforehand makes the command number its sheet UGR02; sheets[1] then relies on
    // the new sheet being listed after it.
    ASSERT_EQ(HostNewDatabase(&other, GS::UniString("Outra"), GS::UniString("UGR01")), NoError);
    auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
    const API_Guid first = SceneTest::PlaceWithParameters(parameters, 1.0, 1.0, 2.8);
    const API_Guid second = SceneTest::PlaceWithParameters(parameters, 3.0, 1.0, 2.8); // same photometry: one type
    Select({first, second});
    K::Commands::UgrTableSheet();

    const std::vector<std::string> sheets = WorksheetReferences();
    ASSERT_EQ(sheets.size(), 2u);
    // The six characters include the space, so a reference such as "UGR020" would fail.
    EXPECT_EQ(sheets[1].substr(0, 6), "UGR02 ");
    EXPECT_NE(sheets[1].find("Tabela UGR - "), std::string::npos) << sheets[1];
    const std::vector<std::string> lines = Lines();
    // H is the photometric centre above the seated eye (1.2 m above the storey).
    const auto header = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Tabela UGR (metodo tabular", 0) == 0; });
    ASSERT_NE(header, lines.end());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Tabela UGR (metodo tabular", 0) == 0; }),
              1);
    // Worked number: mounting level 2.8 m less the eye at 1.2 m gives 1.60, written with a decimal
    // comma.
    EXPECT_NE(header->find(", H = 1,60 m"), std::string::npos) << *header;
    // 19 rooms reported, each with ten values; the drawn sheet shows the same values.
    const auto texts = CommandsTest::TextsInCurrentDatabase();
    int rows = 0;
    for (const std::string& line : lines) {
        if (line.rfind("  X ", 0) != 0)
            continue;
        ++rows;
        // The first cell is taken from four characters past "H:" up to the next double space; it
        // must also appear among the drawn texts.
        const std::string first =
            line.substr(line.find("H:") + 4, line.find("  ", line.find("H:") + 4) - (line.find("H:") + 4));
        EXPECT_TRUE(CommandsTest::AnyTextContains(texts, first)) << first;
    }
    // Only lines starting "  X " count as room rows, and exactly 19 are expected.
    EXPECT_EQ(rows, 19);
    // The closing line names the sheet by reference and by the name cut from after "UGR02 ".
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "tabela UGR desenhada na Folha de Trabalho UGR02 \"" + sheets[1].substr(6) +
                            "\" (camada \"Solvane - Legenda\", escala 1:50)"),
              lines.end());
}

TEST_F(UgrTableSheetTest, WithoutLuminairesSelectedNothingIsCreatedAndTheCancelStopsEverything) {
    K::Commands::UgrTableSheet();
    EXPECT_EQ(Alerts(), (std::vector<std::string>{
                            "Selecione uma ou mais luminarias Solvane (ligadas) para gerar a tabela UGR."}));
    EXPECT_TRUE(WorksheetReferences().empty());

    // Clearing the report makes Lines().back() read only the cancelled run.
    Host::Fixture::ClearReport();
    const API_Guid lum = SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 1.0, 1.0, 2.8);
    Select({lum});
    // Cancelling at progress phase 1 must leave no worksheet even though a valid luminaire is
    // selected.
    Host::Fixture::CancelProgressAtPhase(1);
    K::Commands::UgrTableSheet();
    EXPECT_TRUE(WorksheetReferences().empty());
    EXPECT_EQ(Lines().back(), "tabela UGR cancelada - nada foi desenhado.");
}

// A selected Lamp without its parameter list is named, and the alert says why it gives no table instead of asking for a
// selection the user made.
TEST_F(UgrTableSheetTest, ASelectedLampWithoutItsParameterListIsNamed) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.storey = 0;
    spec.fields = Host::Value::MakeObject();
    spec.fields["x"] = 2.0;
    spec.fields["y"] = 2.0;
    const API_Guid bare = Host::Fixture::AddElement(spec);
    // Placed as a Lamp with a full parameter list but left unselected, to check that only selected
    // elements are named.
    const API_Guid other = SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 5.0, 1.0, 2.8, 0,
                                                          API_LampID); // not selected: not named
    Select({bare});
    K::Commands::UgrTableSheet();
    const std::vector<std::string> lines = Lines();
    const std::string named = "luminaria " + K::Archicad::GuidText(bare) +
                              " ignorada: a Lampada nao tem lista de parametros (memo) e nao entra no calculo";
    EXPECT_NE(std::find(lines.begin(), lines.end(), named), lines.end());
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(K::Archicad::GuidText(other)), std::string::npos) << line;
    // With no description to show, the alert names the bare Lamp by its GUID text.
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Nenhuma luminaria selecionada entra na tabela UGR: luminaria " +
                                                  K::Archicad::GuidText(bare) +
                                                  " ficou de fora - a Lampada nao tem lista de parametros (memo) e nao "
                                                  "entra no calculo."}));
}

} // namespace
