/*
 * Checks the command that builds the luminaire schedule worksheet: type codes, per-room lists,
 * totals, and what happens without zones. Before each test, the fixture opens a new project with
 * one storey. PlaceType places a cu-3 luminaire whose type depends only on its catalog number, and
 * can override parameters. Row reads a table row back from the worksheet's texts. Digits counts
 * the digit characters in a text.
 */
#include "AddOn/CommandFunctions.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Photometry/ContractReader.hpp"
#include "Scene/SceneProject.hpp"

#include "api/Windows.hpp"

#include <algorithm>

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
    // Every call uses the same photometry, so only the catalog code tells types apart. Equal n
    // gives the same type and different n a new one. The overrides are applied after the catalog
    // code and replace the defaults. Height is 2.8 m.
    static API_Guid PlaceType(int n, double x, double y, std::vector<P::ContractParameter> changes = {}) {
        auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
        SceneTest::SetParameter(parameters, P::MakeTextParameter("kdCatalog", "CAT-" + std::to_string(n), "Código"));
        for (const P::ContractParameter& change : changes)
            SceneTest::SetParameter(parameters, change);
        return SceneTest::PlaceWithParameters(parameters, x, y, 2.8);
    }
    static P::ContractParameter Number(const char* name, double value) {
        return P::MakeParameter(name, P::ContractParameterType::Real, value, "", false);
    }
    // The cells of the body row (or total row) whose first cell reads `first`, left to right; empty cells draw no
    // text.
    static std::vector<std::string> Row(const std::vector<CommandsTest::DrawnText>& texts, const std::string& first) {
        // The first text equal to `first` fixes the row's y; a later text with the same content is
        // ignored.
        const auto start = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.text == first; });
        if (start == texts.end())
            return {};
        std::vector<CommandsTest::DrawnText> row;
        // Every text on the same baseline, to within 1e-6, joins the row.
        for (const CommandsTest::DrawnText& text : texts)
            if (std::abs(text.y - start->y) < 1e-6)
                row.push_back(text);
        // Sorting by x turns the gathered texts into left-to-right cells.
        std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        std::vector<std::string> cells;
        for (const CommandsTest::DrawnText& text : row)
            cells.push_back(text.text);
        return cells;
    }
    // Used to check that no drawn text holds 16 or more digits.
    static std::size_t Digits(const std::string& text) {
        return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
    }
};

TEST_F(LuminaireScheduleTest, TwentySevenTypesGetCodesUpToAAAndEachRoomItsLuminaires) {
    SceneTest::AddZone("Sala A", {SceneTest::Rect(0, 0, 10, 4)});
    SceneTest::AddZone("Sala B", {SceneTest::Rect(8, 0, 14, 4)}); // overlaps Sala A from x 8 to 10
    // With n from 0 to 26, x runs from 0.3 to 9.4 in steps of 0.35, all inside Sala A. That gives
    // 27 types, so the codes run A to Z and then AA.
    for (int n = 0; n < 27; ++n)
        PlaceType(n, 0.3 + 0.35 * n, 2.0);
    // Two more CAT-0 lamps make 29 luminaires but no new type. The one at x 12 lies only in Sala
    // B, and the one at x 30 lies in neither zone.
    PlaceType(0, 12.0, 2.0);
    PlaceType(0, 30.0, 2.0); // outside both Zones
    K::Commands::LuminaireScheduleSheet();

    API_WindowInfo current;
    // The command leaves the new worksheet as the current window; the reference and name checked
    // below are read from it.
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

// A luminaire whose light the calculation refuses, whose maintenance factor or power is written far past what a
// column holds, is listed: each value it cannot show reads "-", is named in the report with the value, and stays out
// of the totals and the room's densities, which say how many they leave out. No text holds 16 digits.
TEST_F(LuminaireScheduleTest, AValueNoCellHoldsReadsADashNamedAndOutOfTheTotals) {
    SceneTest::AddZone("Sala", {SceneTest::Rect(0, 0, 10, 4)});
    PlaceType(0, 1.0, 2.0);
    PlaceType(0, 2.0, 2.0);
    // Types B to E each carry one bad value. The candela multiplier, maintenance factor and power
    // go far past what the calculation or a column holds. A dimming of 100 is read as 1, so type E
    // shows normal values.
    PlaceType(1, 3.0, 2.0, {Number("kdCandelaMultiplier", 1e30)});
    PlaceType(2, 4.0, 2.0, {Number("kdMaintenanceFactor", 1e300)});
    PlaceType(3, 5.0, 2.0, {Number("kdInputWatts", 1e300)});
    PlaceType(4, 6.0, 2.0, {Number("kdDimming", 100)});
    K::Commands::LuminaireScheduleSheet();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();

    const auto ies = SceneTest::TestIes("cu-3.ies");
    // Every expected cell below is built from these IES values, using the same formatting as the
    // schedule.
    const double flux = P::TotalLuminousFlux(ies), watts = ies.inputWatts;
    ASSERT_GT(flux, 1000.0);
    ASSERT_GT(watts, 10.0);
    const auto texts = CommandsTest::TextsInCurrentDatabase();
    for (const CommandsTest::DrawnText& text : texts)
        EXPECT_LT(Digits(text.text), 16u) << text.text;
    const std::string f = K::Commands::FormatFixedComma(flux, 0), w = K::Commands::FormatFixedComma(watts, 1);
    const std::string e = K::Commands::FormatFixedComma(flux / watts, 0);
    const std::string manufacturer = "RAB LIGHTING INC.";
    // Type A has two luminaires, so its total columns are 2 × flux and 2 × watts. The efficacy
    // cell e is flux / watts with no decimals.
    EXPECT_EQ(Row(texts, "A"), (std::vector<std::string>{"A", "CAT-0", manufacturer, "2", f, w, e, "0,80",
                                                         K::Commands::FormatFixedComma(2 * flux, 0),
                                                         K::Commands::FormatFixedComma(2 * watts, 1)}));
    // A refused light blanks the flux, efficacy and total flux, but the power still counts.
    EXPECT_EQ(Row(texts, "B"),
              (std::vector<std::string>{"B", "CAT-1", manufacturer, "1", "-", w, "-", "0,80", "-", w}));
    // Only the maintenance factor reads "-". Flux and power still count.
    EXPECT_EQ(Row(texts, "C"), (std::vector<std::string>{"C", "CAT-2", manufacturer, "1", f, w, e, "-", f, w}));
    // An oversized power blanks power, efficacy and total power, but the flux still counts.
    EXPECT_EQ(Row(texts, "D"),
              (std::vector<std::string>{"D", "CAT-3", manufacturer, "1", f, "-", "-", "0,80", f, "-"}));
    EXPECT_EQ(Row(texts, "E"), (std::vector<std::string>{"E", "CAT-4", manufacturer, "1", f, w, e, "0,80", f, w}));
    // Six luminaires in all. The flux sums A×2, C, D and E = 5 × flux, leaving out B. The power
    // sums A×2, B, C and E = 5 × watts, leaving out D.
    const std::vector<std::string> total = {"Total", "6", K::Commands::FormatFixedComma(5 * flux, 0),
                                            K::Commands::FormatFixedComma(5 * watts, 1)};
    EXPECT_EQ(Row(texts, "Total"), total);
    // The 10 × 4 zone reads 40,00 m². Its densities divide the same five-luminaire sums by 40, for
    // example 5 × watts / 40 in W/m².
    EXPECT_EQ(Row(texts, "Sala"), (std::vector<std::string>{"Sala", "40,00", "2 x A   1 x B   1 x C   1 x D   1 x E",
                                                            "6", K::Commands::FormatFixedComma(5 * watts, 1),
                                                            K::Commands::FormatFixedComma(5 * watts / 40.0, 2),
                                                            K::Commands::FormatFixedComma(5 * flux / 40.0, 0)}));
    // The notes name the types shown as "-" and how many luminaires each total leaves out: one for
    // flux and one for power.
    for (const char* note :
         {"Fluxo mostrado como \"-\" (tipos B): luz que o cálculo não aceita ou fluxo que a fotometria não dá, "
          "nomeados no relatório.",
          "Valores maiores do que a coluna (tipos C, D): mostrados como \"-\", nomeados no relatório.",
          "Os totais e as densidades deixam de fora as linhas mostradas como \"-\": 1 luminária(s) no fluxo, 1 "
          "luminária(s) na potência."})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == note; })) << note;

    const std::vector<std::string> lines = Lines();
    for (const char* line :
         {"CAT-1: kdCandelaMultiplier: 1e+30 passa de 7.85e+23, o maximo que o calculo comporta (fluxo mostrado como "
          "\"-\") - 1 luminaria(s)",
          "CAT-2: kdMaintenanceFactor: 1e+300 fora da faixa do fator de manutencao (acima de 0 e ate 1) - 1 "
          "luminaria(s)",
          "tipo D (CAT-3): a coluna de potencia nao comporta 1e+300 W e mostra \"-\"",
          "CAT-4: kdDimming 100 lido como 1 (a dimerizacao vai de 0 a 1) - 1 luminaria(s)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// The lamp lies in no zone, so the command stops with an alert and creates no worksheet database.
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
