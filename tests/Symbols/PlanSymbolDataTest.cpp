#include "Photometry/PlanSymbolData.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

namespace Kandelor::Archicad {
namespace {

constexpr double Q = 0.7071067811865476;
using Row = std::array<double, 6>;

Row RowOf(const PlanSymbolDataTable& table, int row) {
    Row r{};
    for (size_t c = 0; c < 6; ++c)
        r[c] = table.values[static_cast<size_t>(row - 1) * 6 + c];
    return r;
}

void ExpectRow(const PlanSymbolDataTable& table, int row, const Row& expected) {
    const Row actual = RowOf(table, row);
    for (size_t c = 0; c < 6; ++c)
        EXPECT_NEAR(actual[c], expected[c], 1e-12) << "row " << row << " column " << c + 1;
}

PlanSymbol Lines(int count) {
    PlanSymbol symbol{.id = 1000};
    for (int i = 0; i < count; ++i)
        symbol.primitives.push_back(MakeSymbolLine(i, 0, i, 1));
    return symbol;
}

std::vector<Point2D> Points(size_t n) {
    std::vector<Point2D> points;
    for (size_t i = 0; i < n; ++i)
        points.push_back({static_cast<double>(i), static_cast<double>(i % 2)});
    return points;
}

bool RowsAfterCountAreZero(const PlanSymbolDataTable& table) {
    for (size_t i = static_cast<size_t>(table.rowCount) * 6; i < table.values.size(); ++i)
        if (table.values[i] != 0.0)
            return false;
    return true;
}

TEST(PlanSymbolData, BuiltInTables) {
    const auto& builtIns = BuiltInPlanSymbols();
    const auto square = PlanSymbolDataTableOf(builtIns[6]);
    ASSERT_EQ(square.rowCount, 4);
    ExpectRow(square, 1, {1, -0.8, -0.8, 0.8, -0.8, 0});
    ExpectRow(square, 2, {1, 0.8, -0.8, 0.8, 0.8, 0});
    ExpectRow(square, 3, {1, 0.8, 0.8, -0.8, 0.8, 0});
    ExpectRow(square, 4, {1, -0.8, 0.8, -0.8, -0.8, 0});

    const auto disc = PlanSymbolDataTableOf(builtIns[3]);
    ASSERT_EQ(disc.rowCount, 49);
    ExpectRow(disc, 1, {4, 48, 0, 0, 0, 0});
    ExpectRow(disc, 2, {5, 1, 0, 0, 0, 0});
    ExpectRow(disc, 14, {5, 0, 1, 0, 0, 0});

    const auto model = PlanSymbolDataTableOf(builtIns[0]);
    ASSERT_EQ(model.rowCount, 9);
    ExpectRow(model, 1, {1, -0.8, 0.8, -0.4, 0.8, 0});
    ExpectRow(model, 9, {2, 0, 0, 0.3, 0, 0});

    // The default rows of every new luminaire part, bit for bit.
    const auto crossed = PlanSymbolDataTableOf(builtIns[2]);
    ASSERT_EQ(crossed.rowCount, 3);
    EXPECT_EQ(RowOf(crossed, 1), (Row{2, 0, 0, 1, 0, 0}));
    EXPECT_EQ(RowOf(crossed, 2), (Row{1, -Q, -Q, Q, Q, 0}));
    EXPECT_EQ(RowOf(crossed, 3), (Row{1, -Q, Q, Q, -Q, 0}));
    EXPECT_EQ(crossed.values.size(), 1536u);
    EXPECT_TRUE(RowsAfterCountAreZero(crossed));
}

TEST(PlanSymbolData, ArcRow) {
    const PlanSymbol symbol{.primitives = {SymbolPrimitive{.kind = SymbolPrimitiveKind::Arc,
                                                           .points = {{0.1, 0.2}},
                                                           .radius = 0.5,
                                                           .startAngle = 30,
                                                           .endAngle = 200}}};
    const auto table = PlanSymbolDataTableOf(symbol);
    ASSERT_EQ(table.rowCount, 1);
    EXPECT_EQ(RowOf(table, 1), (Row{3, 0.1, 0.2, 0.5, 30, 200}));
    EXPECT_EQ(PlanSymbolDataTableOf(PlanSymbol{.primitives = {MakeSymbolPolygon({}, false)}}).rowCount, 0);
}

TEST(PlanSymbolData, Overflow) {
    struct Case {
        const char* name;
        PlanSymbol symbol;
        int rowCount;
        int lineCount;
    };
    PlanSymbol lineThenPolygon = Lines(250);
    lineThenPolygon.primitives.push_back(MakeSymbolPolygon(Points(10), true));
    lineThenPolygon.primitives.push_back(MakeSymbolCircle(0.5, 0, 0));
    const Case cases[] = {
        {"300 lines", Lines(300), 256, 300},
        {"filled polygon that does not fit, then a circle", lineThenPolygon, 251, 250 + 11 + 1},
        {"filled 255-gon", PlanSymbol{.primitives = {MakeSymbolPolygon(Points(255), true)}}, 256, 256},
        {"filled 256-gon", PlanSymbol{.primitives = {MakeSymbolPolygon(Points(256), true)}}, 0, 257},
        {"outline 300-gon", PlanSymbol{.primitives = {MakeSymbolPolygon(Points(300), false)}}, 256, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = PlanSymbolDataTableOf(c.symbol);
        EXPECT_EQ(table.rowCount, c.rowCount);
        EXPECT_EQ(SymbolDataLineCount(c.symbol.primitives), c.lineCount);
        EXPECT_EQ(table.values.size(), 1536u);
        EXPECT_TRUE(RowsAfterCountAreZero(table));
    }

    const auto lines = PlanSymbolDataTableOf(Lines(300));
    ExpectRow(lines, 256, {1, 255, 0, 255, 1, 0}); // the last lines are the ones left out
    const auto mixed = PlanSymbolDataTableOf(lineThenPolygon);
    ExpectRow(mixed, 250, {1, 249, 0, 249, 1, 0});
    ExpectRow(mixed, 251, {2, 0, 0, 0.5, 0, 0});
    const auto full = PlanSymbolDataTableOf(PlanSymbol{.primitives = {MakeSymbolPolygon(Points(255), true)}});
    ExpectRow(full, 1, {4, 255, 0, 0, 0, 0});
    ExpectRow(full, 256, {5, 254, 0, 0, 0, 0});
}

TEST(PlanSymbolData, AppendRowStopsAtTheLimit) {
    PlanSymbolDataTable table;
    for (int i = 0; i < 300; ++i)
        AppendSymbolDataRow(table, 1, i, 0, 0, 0, 0);
    EXPECT_EQ(table.rowCount, 256);
    EXPECT_EQ(table.values.size(), 1536u);
    EXPECT_EQ(RowOf(table, 256)[1], 255.0);
}

TEST(PlanSymbolData, LineCount) {
    EXPECT_EQ(SymbolDataLineCount({MakeSymbolPolygon(Points(4), false), MakeSymbolCircle(1, 0, 0)}), 5);
    EXPECT_EQ(SymbolDataLineCount({MakeSymbolPolygon(Points(4), true)}), 5);
    EXPECT_EQ(SymbolDataLineCount({}), 0);
}

TEST(PlanSymbolData, Symbol2DScriptMatchesGolden) {
    std::ifstream file(SOLVANE_SOURCE_DIR "/tests/golden/PlanSymbol2D.gdl", std::ios::binary);
    ASSERT_TRUE(file) << "golden file missing";
    std::ostringstream golden;
    golden << file.rdbuf();
    const std::string text = BuildPlanSymbol2D();
    EXPECT_EQ(text, golden.str());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST(PlanSymbolData, SizeParameterScriptAndFixedNumbers) {
    EXPECT_EQ(SymbolSizeParameterScript(), "VALUES \"kdPlanSymbolSize\" RANGE [0.5000, 50.0000]\n");
    EXPECT_EQ(FixedNumberText(0.5), "0.5000");
    EXPECT_EQ(FixedNumberText(-2.25), "-2.2500");
    EXPECT_EQ(FixedNumberText(1.23456), "1.2346");
    EXPECT_EQ(FixedNumberText(1e6), "1000000.0000");
}

} // namespace
} // namespace Kandelor::Archicad
