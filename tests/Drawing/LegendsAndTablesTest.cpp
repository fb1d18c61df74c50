#include "DrawingTestSupport.hpp"

#include "Analysis/ZoneTasks.hpp"
#include "Drawing/LegendsAndTables.hpp"

#include "api/Windows.hpp"

#include <algorithm>
#include <cmath>

namespace {

using namespace Kandelor;
using namespace DrawingTest;
using Archicad::U;

class LegendsAndTablesTest : public DrawingTestBase {
protected:
    void SetUp() override {
        DrawingTestBase::SetUp();
        API_DatabaseInfo sheet{APIWind_WorksheetID, 0, {}};
        HostNewDatabase(&sheet, U("Quadro de luminárias"), U("QDL01"));
        HostChangeWindow(&sheet);
        HostSetDrawingScale(50);
        Step([&] { return Archicad::EnsureResultLayers(layers); });
    }
    // Horizontal lines (y in paper mm, x from 0) and vertical lines (x in mm) of what was drawn, f = 0.05 m/mm.
    static void Lines(std::vector<double>& horizontal, std::vector<double>& vertical) {
        for (const auto* r : ElementsOf(API_PolyLineID)) {
            const API_PolygonMemo p = ElementFields::GetPolygon(r->memo);
            if (p.coords.size() != 2)
                continue;
            if (std::abs(p.coords[0].y - p.coords[1].y) < 1e-12)
                horizontal.push_back(std::round(p.coords[0].y / 0.05 * 1000.0) / 1000.0);
            else
                vertical.push_back(std::round(p.coords[0].x / 0.05 * 1000.0) / 1000.0);
        }
    }
    Archicad::ResultLayers layers;
    std::vector<std::string> log;
};

TEST_F(LegendsAndTablesTest, ScheduleTableRowsLinesAndSymbols) {
    Archicad::ScheduleTable table;
    table.title = U("Quadro de luminárias");
    table.columns = {{U("Símbolo"), 15.0, false}, {U("Descrição"), 20.0, true}, {U("Qtd."), 10.0, false}};
    table.rows = {{U(""), U("Luminária de embutir com difusor leitoso"), U("4")}, {U(""), U("Pendente"), U("2")}};
    table.notes = {U("Fluxos iniciais.")};
    table.minRowHeight = 8.0;
    table.symbolColumn = 0;
    Archicad::PlanSymbolDrawing symbol;
    symbol.fills.push_back({{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {}, 1.0, 0.8, 0.0});
    symbol.strokes.push_back({{{-1, -1}, {1, 1}}, 0});
    table.symbols = {symbol}; // the second row has none
    ASSERT_EQ(Step([&] { return Archicad::DrawTables({table}, layers.legend, log, 0.0, 0.0, 0, 0.0); }), NoError);
    EXPECT_TRUE(log.empty());

    // "Luminária de embutir com difusor leitoso" in 17 mm (12 characters a line) wraps to 4 lines.
    const double header = 9.0, first = 4 * 1.45 * 2.2 + 3.0, second = 8.0;
    std::vector<double> horizontal, vertical;
    Lines(horizontal, vertical);
    std::sort(horizontal.begin(), horizontal.end());
    const std::vector<double> expected = {std::round((-8.0 - header - first - second) * 1000) / 1000,
                                          std::round((-8.0 - header - first) * 1000) / 1000, -8.0 - header, -8.0};
    EXPECT_EQ(horizontal, expected);
    std::sort(vertical.begin(), vertical.end());
    // The symbol's diagonal (scaled by 6 into the 15 mm column, starting 1.5 mm in), then the grid.
    EXPECT_EQ(vertical, (std::vector<double>{0.0, 1.5, 15.0, 35.0, 45.0}));
    // The header box and one symbol fill in its own colour.
    const auto fills = ElementsOf(API_HatchID);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_DOUBLE_EQ(ElementFields::GetHatch(AsElement(fills[1])).rgb[1], 0.8);
    // Cell texts: the left-aligned column 1.5 mm in, breakable to its width less 3 mm.
    bool wrapped = false;
    for (const auto* t : ElementsOf(API_TextID))
        if (TextOf(t) == "Luminária de embutir com difusor leitoso") {
            const API_TextType text = ElementFields::GetText(AsElement(t));
            EXPECT_NEAR(text.x, (15.0 + 1.5) * 0.05, 1e-12);
            EXPECT_TRUE(text.breakable);
            EXPECT_DOUBLE_EQ(text.width, 17.0);
            EXPECT_NEAR(text.height, 4 * 1.5 * 2.2, 1e-12);
            wrapped = true;
        }
    EXPECT_TRUE(wrapped);
}

TEST_F(LegendsAndTablesTest, UgrTableLengthAndTheNextTable) {
    Archicad::UgrSheetTable table;
    table.title = U("Luminária A");
    table.mountingHeight = 1.6;
    table.initialFlux = 3400;
    table.rows.resize(19);
    table.referenceUgr = 18.44;
    std::vector<Archicad::UgrSheetTable> tables = {table, table};
    tables[0].smallSource = 1;
    tables[1].initialFlux = -1.0; // a flux that cannot be computed
    ASSERT_EQ(Step([&] { return Archicad::DrawUgrTable(tables, layers, log); }), NoError);
    std::vector<double> horizontal, vertical;
    Lines(horizontal, vertical);
    std::sort(horizontal.begin(), horizontal.end());
    // The first table's top at -13, its bottom 24 + 114 mm lower; the second starts 26 mm under that.
    EXPECT_DOUBLE_EQ(horizontal.back(), -13.0);
    EXPECT_TRUE(std::count(horizontal.begin(), horizontal.end(), -13.0 - 138.0) == 1);
    EXPECT_TRUE(std::count(horizontal.begin(), horizontal.end(), -151.0 - 26.0 - 13.0) == 1);
    std::vector<std::string> texts;
    for (const auto* t : ElementsOf(API_TextID))
        texts.push_back(TextOf(t));
    EXPECT_EQ(texts[0], "Tabela UGR (método tabular, CIE 117)  -  Luminária A");
    EXPECT_EQ(texts[1], "H = 1,60 m (luminárias acima do olho a 1,20 m)   |   espaçamento 0,25 H   |   fluxo "
                        "inicial 3400 lm");
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](auto& t) { return t.starts_with("Fonte pequena"); }), 1);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](auto& t) { return t.ends_with("fluxo inicial - lm"); }), 1);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](auto& t) { return t.find("-1 lm") != std::string::npos; }),
              0);
}

TEST(ZoneSummaryLines, PlanAndVerticalPlanes) {
    Archicad::ZoneDrawing plan;
    plan.statistics = {120, 312.4, 201.0, 455.6, 0.643};
    const auto one = Archicad::ZoneSummaryLines(plan);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Commands::Utf8FromUniString(one[0]),
              "Plano de trabalho a 0,75 m: Em 312 lx, Emin 201 lx, Emax 456 lx, U0 0,64 (120 pontos)  [1] [2]");
    Archicad::ZoneDrawing vertical = plan;
    vertical.vertical = true;
    vertical.planeName = U("Corte A");
    vertical.engineProfile = U("Projeto");
    vertical.narrow = true;
    vertical.ugr.computed = true;
    vertical.ugr.summary = U("19,2 (sala 2H x 4H)");
    vertical.floorStatistics = {10, 150.0, 0, 0, 0.5};
    vertical.warnings = {U("UGR: nenhuma luminária Solvane sobre a Zona.")};
    const auto lines = Archicad::ZoneSummaryLines(vertical);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(Commands::Utf8FromUniString(lines[0]).starts_with("Corte A: Ev 312 lx"));
    EXPECT_TRUE(Commands::Utf8FromUniString(lines[0]).ends_with("(120 pontos, motor Projeto)  [1] [2]"));
    EXPECT_EQ(Commands::Utf8FromUniString(lines[1]),
              "Zona estreita: sem faixa de borda, todos os pontos entram nas estatísticas  [2]");
    EXPECT_EQ(Commands::Utf8FromUniString(lines[2]), "UGR: 19,2 (sala 2H x 4H)  [4]");
    EXPECT_EQ(Commands::Utf8FromUniString(lines[3]), "Piso (só no 3D, sem verificação): Em 150 lx, U0 0,50  [5]");

    // A plane left without points has no result to print: zeros would read as a dark plane.
    Archicad::ZoneDrawing empty;
    empty.engineProfile = U("Projeto");
    EXPECT_EQ(Commands::Utf8FromUniString(Archicad::ZoneSummaryLines(empty).at(0)),
              "Plano de trabalho a 0,75 m: sem pontos de cálculo  [1] [2]");
}

// A plan Zone whose points all lie in the border band (its task area taken by a block): its summary does not take
// them for the Zone's points. A vertical plane has no border band: its points outside the statistics are not said
// to lie in one.
TEST(ZoneSummaryLines, TaskAreaWithoutPoints) {
    Simulation::CalculationGrid grid;
    grid.nx = 4, grid.ny = 1;
    grid.calculationMask = {true, true, false, true};
    grid.statisticsMask = {false, false, false, false};
    Archicad::ZoneDrawing drawing;
    drawing.grid = &grid;
    drawing.engineProfile = U("Projeto");
    drawing.task = Simulation::MakeZoneTask("s22.2");
    auto lines = [](const Archicad::ZoneDrawing& d) {
        std::vector<std::string> out;
        for (const auto& line : Archicad::ZoneSummaryLines(d))
            out.push_back(Commands::Utf8FromUniString(line));
        return out;
    };
    EXPECT_EQ(lines(drawing), std::vector<std::string>{"Plano de trabalho a 0,75 m: sem pontos de cálculo na área de "
                                                       "tarefa (3 pontos só na faixa de borda, fora das estatísticas)  "
                                                       "[1] [2]"});
    drawing.vertical = true;
    drawing.planeName = U("parede vista");
    EXPECT_EQ(lines(drawing), std::vector<std::string>{"parede vista: sem pontos de cálculo  [1] [2]"});
}

} // namespace
