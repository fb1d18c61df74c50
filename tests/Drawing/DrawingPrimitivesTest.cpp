/*
 * Checks the text helpers and the drawing builders. Number formatting, range labels, padding,
 * wrapping and paragraph building run without a host. The builder test uses DrawingTestBase: it
 * creates hatches, a polyline and paragraph texts in one undoable Step, then reads back the stored
 * elements. Degenerate input (a two-point hole or outline, a one-point polyline, no paragraphs)
 * must create nothing and still return NoError.
 */
#include "DrawingTestSupport.hpp"

#include "Drawing/DrawingPrimitives.hpp"
#include "Drawing/LegendsAndTables.hpp"

namespace {

using namespace Kandelor;
using namespace DrawingTest;
using Archicad::U;

// Converts to UTF-8 so results can be compared with std::string literals.
std::string S(const GS::UniString& text) {
    return Commands::Utf8FromUniString(text);
}

TEST(DrawingTexts, NumbersLabelsAndPadding) {
    EXPECT_EQ(S(Archicad::FormatDecimalComma(1234.5, 1)), "1234,5");
    // Rounds to the given number of decimals: 0.666 with 2 gives 0,67.
    EXPECT_EQ(S(Archicad::FormatDecimalComma(0.666, 2)), "0,67");
    // Whole levels print with no decimals; others keep theirs with a comma.
    EXPECT_EQ(S(Archicad::FormatLevelNumber(1000)), "1000");
    EXPECT_EQ(S(Archicad::FormatLevelNumber(0.5)), "0,5");
    EXPECT_EQ(S(Archicad::FormatLevelNumber(12.5)), "12,5");
    const std::vector<double> levels = {50, 100};
    // With n levels there are n + 1 ranges: index 0 is below the first level, the last is at or
    // above the last level.
    EXPECT_EQ(S(Archicad::RangeLabel(levels, 0)), "< 50");
    EXPECT_EQ(S(Archicad::RangeLabel(levels, 1)), "50 a 100");
    EXPECT_EQ(S(Archicad::RangeLabel(levels, 2)), "≥ 100");
    // Pads to 54 characters on the right when the flag is false. Text longer than the width is
    // left as it is, not cut.
    EXPECT_EQ(S(Archicad::PadText(U("RESULTADO"), 54, false)), "RESULTADO" + std::string(45, ' '));
    EXPECT_EQ(S(Archicad::PadText(U(std::string(60, 'x')), 54, false)), std::string(60, 'x'));
    // "Situação" is 8 characters, so two spaces bring it to 10. Padding counts characters, not
    // UTF-8 bytes.
    EXPECT_EQ(S(Archicad::PadText(U("Situação"), 10, true)), "  Situação");
}

TEST(DrawingTexts, WrappedLineCount) {
    struct Case {
        std::string text;
        int perLine;
        int lines;
    };
    // Empty text still takes one line. A 25-character word is broken into 10, 10 and 5. "é ã"
    // counts 3 characters, so it fits in 3. Zero per line gives one line per character.
    for (const Case& c : {Case{"", 10, 1}, Case{"abcd efgh", 4, 2}, Case{std::string(25, 'a'), 10, 3},
                          Case{"é ã", 3, 1}, Case{"é ã", 2, 2}, Case{"a  b", 3, 1}, Case{"abc", 0, 3}}) {
        EXPECT_EQ(Archicad::WrappedLineCount(c.text, c.perLine), c.lines) << c.text << " / " << c.perLine;
    }
    // Ten characters fit on one line of a 13.64 mm cell.
    EXPECT_EQ(Archicad::CellLineCount(U("abcdefghij"), 13.64), 1);
}

TEST(DrawingTexts, VerificationParagraphs) {
    const auto header = Archicad::VerificationHeaderParagraph(U("   "));
    ASSERT_EQ(header.runs.size(), 1u);
    EXPECT_TRUE(header.runs[0].monospace);
    EXPECT_EQ(header.runs[0].style, 1);
    // "Critério" plus 12 spaces fills 20 columns, then the indent, then the column titles.
    EXPECT_EQ(S(header.runs[0].text), "Critério" + std::string(12, ' ') + "   " + "   Calculado   Exigido" +
                                          std::string(6, ' ') + "   Situação");
    // The status labels are given in pass, fail, no-data order. With these two flags, the fourth
    // run carries the second label in style 3.
    const auto row = Archicad::VerificationRowParagraph(U("   "), {U("ATENDE"), U("NÃO ATENDE"), U("SEM DADO")},
                                                        U("Em"), U("231 lx"), U("≥ 200 lx"), false, true);
    ASSERT_EQ(row.runs.size(), 4u);
    EXPECT_EQ(S(row.runs[3].text), "NÃO ATENDE");
    EXPECT_EQ(row.runs[3].style, 3);
    EXPECT_TRUE(row.runs[1].bold);
    // A rule paragraph is exactly as many characters long as asked.
    const auto rule = Archicad::RuleParagraph(64);
    EXPECT_EQ(Archicad::ParagraphText(rule).GetLength(), 64u);
}

TEST(DrawingTexts, NewellNormalAndTableHeights) {
    // The Newell normal is not normalised: for a counter-clockwise unit square at z = 1 it is
    // twice the area, z = 2. An empty point list gives zero.
    const API_Vector3D n = Archicad::NewellNormal({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    EXPECT_DOUBLE_EQ(n.z, 2.0);
    EXPECT_DOUBLE_EQ(Archicad::NewellNormal({}).z, 0.0);
    Archicad::ScheduleTable table;
    table.columns = {{U("Código"), 20.0, true}};
    table.minRowHeight = 7.0;
    EXPECT_DOUBLE_EQ(Archicad::TableHeaderHeight(table), 9.0);
    // Text that fits on one line keeps the minimum row height of 7.
    EXPECT_DOUBLE_EQ(Archicad::TableRowHeight(table, {U("ab")}), 7.0);
    // 17 mm of text width hold 12 characters a line: three lines.
    EXPECT_NEAR(Archicad::TableRowHeight(table, {U("aaaaaaaaaa bbbbbbbbbb cccccccccc")}), 3 * 1.45 * 2.2 + 3.0, 1e-12);
}

class PrimitivesTest : public DrawingTestBase {};

TEST_F(PrimitivesTest, BuildersAndTheirDegenerateInput) {
    const API_AttributeIndex layer = Fixture::AddLayer("Camada");
    API_Guid guid;
    std::vector<Archicad::TextParagraph> paragraphs(3);
    for (auto& p : paragraphs)
        p = Archicad::SingleRunParagraph(U("linha"), 2.4, 0, false);
    paragraphs[1].runs[0].monospace = true;
    ASSERT_EQ(Step([&] {
                  Simulation::Polygon2D polygon = Archicad::RectangleOutline(0, 0, 2, 2);
                  polygon.holes.push_back({{0.5, 0.5}, {1.0, 0.5}}); // two points: dropped
                  // The two-point hole is dropped, so only the outer ring is stored. It has five
                  // coordinates, the pends ending at 5, and drawing order 13.
                  GSErrCode err = Archicad::CreateHatch(polygon, {1, 0, 0}, standard.solidFill, 0, layer, 13);
                  // An outline of only two points creates no hatch.
                  err = err ? err : Archicad::CreateHatch({{{0, 0}, {1, 1}}, {}}, {1, 0, 0}, 1, 0, layer, 0);
                  // A one-point polyline creates nothing.
                  err = err ? err : Archicad::CreatePolyline({{0, 0}}, 0, layer, guid);
                  // An empty paragraph list creates no text.
                  err = err ? err : Archicad::CreateParagraphText(0, 0, {}, 0, layer, guid);
                  return err ? err : Archicad::CreateParagraphText(1, 2, paragraphs, 0, layer, guid);
              }),
              NoError);
    const auto fills = ElementsOf(API_HatchID);
    ASSERT_EQ(fills.size(), 1u);
    const API_PolygonMemo rings = ElementFields::GetPolygon(fills[0]->memo);
    EXPECT_EQ(rings.pends, (std::vector<std::int32_t>{0, 5}));
    EXPECT_EQ(ElementFields::GetHatch(AsElement(fills[0])).drawingOrder, 13);
    EXPECT_TRUE(ElementsOf(API_PolyLineID).empty());
    const auto texts = ElementsOf(API_TextID);
    ASSERT_EQ(texts.size(), 1u);
    const API_TextType t = ElementFields::GetText(AsElement(texts[0]));
    // Three paragraphs of size 2.4 at 1.5 line spacing: 3 × 1.5 × 2.4 = 10.8.
    EXPECT_NEAR(t.height, 10.8, 1e-12);
    EXPECT_EQ(t.drawingOrder, 14);
    const API_ParagraphsMemo memo = ElementFields::GetParagraphs(texts[0]->memo);
    // Paragraphs are joined by carriage returns into one text.
    EXPECT_EQ(memo.text, u"linha\rlinha\rlinha");
    ASSERT_EQ(memo.paragraphs.size(), 3u);
    // "linha\r" is 6 characters, so the third paragraph starts at 6 × 2 = 12.
    EXPECT_EQ(memo.paragraphs[2].from, 12);
    // The monospace run gets font 2; the plain runs get font 1.
    EXPECT_EQ(memo.paragraphs[1].runs[0].font, 2); // "Courier New"
    EXPECT_EQ(memo.paragraphs[0].runs[0].font, 1);
}

} // namespace
