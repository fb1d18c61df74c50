#include "Photometry/PlanSymbolText.hpp"

#include <gtest/gtest.h>

#include "Support/Files.hpp"

namespace Kandelor::Archicad {
namespace {

std::string Golden(const char* name) {
    return TestSupport::ReadFile(std::filesystem::path(SOLVANE_SOURCE_DIR "/tests/golden") / name);
}

PlanSymbolLibrary MesaLibrary() {
    PlanSymbolLibrary library{.hiddenIds = {5}, .nextCustomId = 1001};
    library.customSymbols.push_back(
        {.id = 1000,
         .name = "Mesa",
         .primitives = {MakeSymbolCircle(1, 0, 0), MakeSymbolPolygon({{-0.8, -0.8}, {0.8, -0.8}, {0.8, 0.8}}, true)}});
    return library;
}

// A library the parser must leave alone when it refuses a text.
PlanSymbolLibrary Sentinel() {
    PlanSymbolLibrary library{.hiddenIds = {9}, .nextCustomId = 4242};
    library.customSymbols.push_back({.id = 4000, .name = "sentinela", .primitives = {MakeSymbolLine(0, 0, 1, 1)}});
    return library;
}

TEST(PlanSymbolText, ExampleIsWrittenByteForByte) {
    EXPECT_EQ(WritePlanSymbolLibrary(MesaLibrary()), Golden("PlanSymbolLibrary.txt"));
    EXPECT_EQ(WritePlanSymbolLibrary(PlanSymbolLibrary{}), "KDSYMBOLS 1\nnext 1000\n");
}

TEST(PlanSymbolText, ExampleReadsBack) {
    PlanSymbolLibrary library;
    ASSERT_TRUE(ParsePlanSymbolLibrary(Golden("PlanSymbolLibrary.txt"), library));
    EXPECT_EQ(library.nextCustomId, 1001);
    EXPECT_EQ(library.hiddenIds, (std::set<std::int32_t>{5}));
    ASSERT_EQ(library.customSymbols.size(), 1u);
    const PlanSymbol& mesa = library.customSymbols[0];
    EXPECT_EQ(mesa.id, 1000);
    EXPECT_EQ(mesa.name, "Mesa");
    ASSERT_EQ(mesa.primitives.size(), 2u);
    EXPECT_EQ(mesa.primitives[0].kind, SymbolPrimitiveKind::Circle);
    EXPECT_EQ(mesa.primitives[0].radius, 1.0);
    EXPECT_EQ(mesa.primitives[1].kind, SymbolPrimitiveKind::Polygon);
    EXPECT_TRUE(mesa.primitives[1].filled);
    ASSERT_EQ(mesa.primitives[1].points.size(), 3u);
    EXPECT_EQ(mesa.primitives[1].points[2].y, 0.8);
}

TEST(PlanSymbolText, RoundTripReducesTo12SignificantDigits) {
    PlanSymbolLibrary library{.hiddenIds = {3, 17, 30}, .nextCustomId = 1007};
    library.customSymbols.push_back({.id = 1002,
                                     .name = "Luminária ç",
                                     .primitives = {MakeSymbolLine(-0.70710678118654757, 1e-5, 1.0 / 3.0, -0.0),
                                                    SymbolPrimitive{.kind = SymbolPrimitiveKind::Arc,
                                                                    .points = {{0.25, -0.125}},
                                                                    .radius = 0.123456789012345,
                                                                    .startAngle = -30,
                                                                    .endAngle = 212.5},
                                                    MakeSymbolPolygon({}, false)}});
    library.customSymbols.push_back({.id = 1005, .name = " duas palavras ", .primitives = {}});

    const std::string text = WritePlanSymbolLibrary(library);
    EXPECT_NE(text.find("L -0.707106781187 1e-05 0.333333333333 -0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("A 0.25 -0.125 0.123456789012 -30 212.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("P 0 0\n"), std::string::npos) << text;

    PlanSymbolLibrary read;
    ASSERT_TRUE(ParsePlanSymbolLibrary(text, read));
    EXPECT_EQ(WritePlanSymbolLibrary(read), text);
    EXPECT_EQ(read.nextCustomId, 1007);
    EXPECT_EQ(read.hiddenIds, library.hiddenIds);
    ASSERT_EQ(read.customSymbols.size(), 2u);
    EXPECT_EQ(read.customSymbols[0].name, "Luminária ç");
    EXPECT_EQ(read.customSymbols[1].name, " duas palavras ");
    const auto& line = read.customSymbols[0].primitives[0];
    EXPECT_EQ(line.points[0].x, -0.707106781187);
    EXPECT_EQ(line.points[1].x, 0.333333333333);
    EXPECT_EQ(read.customSymbols[0].primitives[1].radius, 0.123456789012);
    EXPECT_EQ(read.customSymbols[0].primitives[1].endAngle, 212.5);
}

TEST(PlanSymbolText, LineFeedInANameCannotBreakTheText) {
    PlanSymbolLibrary library;
    library.customSymbols.push_back({.id = 1000, .name = "duas\nlinhas", .primitives = {MakeSymbolLine(0, 0, 1, 1)}});
    library.nextCustomId = 1001;
    PlanSymbolLibrary read;
    ASSERT_TRUE(ParsePlanSymbolLibrary(WritePlanSymbolLibrary(library), read));
    ASSERT_EQ(read.customSymbols.size(), 1u);
    EXPECT_EQ(read.customSymbols[0].name, "duas linhas");
    EXPECT_EQ(read.customSymbols[0].primitives.size(), 1u);
}

TEST(PlanSymbolText, AcceptedTexts) {
    struct Case {
        const char* name;
        const char* text;
        size_t symbols;
        size_t primitives; // of the last symbol
        std::int32_t next;
        size_t hidden;
    } cases[] = {
        {"header alone", "KDSYMBOLS 1", 0, 0, 1000, 0},
        {"header with line feed", "KDSYMBOLS 1\n", 0, 0, 1000, 0},
        {"primitive before any symbol is skipped", "KDSYMBOLS 1\nL 0 0 1 1\nsymbol 1000 a\n", 1, 0, 1001, 0},
        {"unknown and empty lines before symbols", "KDSYMBOLS 1\n\nfoo bar\n  \nnext 1003\n", 0, 0, 1003, 0},
        {"line primitive after a symbol", "KDSYMBOLS 1\nnext 1001\nsymbol 1000 a\nL 0 0 1 1\n", 1, 1, 1001, 0},
        {"empty polygon", "KDSYMBOLS 1\nnext 1001\nsymbol 1000 a\nP 0 0\n", 1, 1, 1001, 0},
        {"extra numbers ignored", "KDSYMBOLS 1\nnext 1001\nsymbol 1000 a\nP 1 2 0 0 1 1 5 5\nC 0 0 1 9\n", 1, 2, 1001,
         0},
        {"tabs and runs of blanks", "KDSYMBOLS 1\nnext\t1001\nsymbol 1000 a\n  A\t0  0 1 0\t90\n", 1, 1, 1001, 0},
        {"hidden twice", "KDSYMBOLS 1\nhidden 5\nhidden 5\n", 0, 0, 1000, 1},
        {"next after the symbols", "KDSYMBOLS 1\nsymbol 1000 a\nL 0 0 1 1\nnext 1010\n", 1, 1, 1010, 0},
        {"symbol without a name", "KDSYMBOLS 1\nnext 1001\nsymbol 1000\n", 1, 0, 1001, 0},
        {"next below an id in use moves past it", "KDSYMBOLS 1\nnext 1001\nsymbol 1004 a\n", 1, 0, 1005, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanSymbolLibrary library = Sentinel();
        ASSERT_TRUE(ParsePlanSymbolLibrary(c.text, library));
        EXPECT_EQ(library.customSymbols.size(), c.symbols);
        if (c.symbols > 0) {
            EXPECT_EQ(library.customSymbols.back().primitives.size(), c.primitives);
        }
        EXPECT_EQ(library.nextCustomId, c.next);
        EXPECT_EQ(library.hiddenIds.size(), c.hidden);
    }

    PlanSymbolLibrary library;
    ASSERT_TRUE(ParsePlanSymbolLibrary("KDSYMBOLS 1\nnext 1001\nsymbol 1000 a\nP 1 2 0 0 1 1 5 5\n", library));
    const SymbolPrimitive& polygon = library.customSymbols[0].primitives[0];
    EXPECT_TRUE(polygon.filled);
    ASSERT_EQ(polygon.points.size(), 2u);
    EXPECT_EQ(polygon.points[1].x, 1.0);

    ASSERT_TRUE(ParsePlanSymbolLibrary("KDSYMBOLS 1\nnext 1001\nsymbol 1000  b\n", library));
    EXPECT_EQ(library.customSymbols[0].name, " b");
}

TEST(PlanSymbolText, RefusedTextsChangeNothing) {
    struct Case {
        std::string name;
        std::string text;
    } cases[] = {
        {"empty text", ""},
        {"header with carriage return", "KDSYMBOLS 1\r\nnext 1000\n"},
        {"other version", "KDSYMBOLS 2\n"},
        {"leading blank", " KDSYMBOLS 1\n"},
        {"missing number in a line", "KDSYMBOLS 1\nsymbol 1000 a\nL 0 0 1\n"},
        {"malformed number", "KDSYMBOLS 1\nsymbol 1000 a\nC 0 x 1\n"},
        {"decimal comma", "KDSYMBOLS 1\nsymbol 1000 a\nC 0 0,5 1\n"},
        {"polygon short of its count", "KDSYMBOLS 1\nsymbol 1000 a\nP 1 3 0 0 1 0\n"},
        {"polygon with a huge count", "KDSYMBOLS 1\nsymbol 1000 a\nP 1 18446744073709551615 0 0\n"},
        {"polygon with a negative count", "KDSYMBOLS 1\nsymbol 1000 a\nP 1 -1 0 0\n"},
        {"empty line after a symbol", "KDSYMBOLS 1\nsymbol 1000 a\n\nL 0 0 1 1\n"},
        {"unknown word after a symbol", "KDSYMBOLS 1\nsymbol 1000 a\nX 1\n"},
        {"lower-case primitive", "KDSYMBOLS 1\nsymbol 1000 a\nl 0 0 1 1\n"},
        {"unreadable next", "KDSYMBOLS 1\nnext abc\n"},
        {"next out of range", "KDSYMBOLS 1\nnext 99999999999\n"},
        {"next below the custom range", "KDSYMBOLS 1\nnext 5\n"},
        {"unreadable hidden", "KDSYMBOLS 1\nhidden\n"},
        {"unreadable symbol id", "KDSYMBOLS 1\nsymbol x a\n"},
        {"custom symbol with a built-in id", "KDSYMBOLS 1\nsymbol 5 a\n"},
        {"custom symbol with id 0", "KDSYMBOLS 1\nsymbol 0 a\n"},
        {"duplicate id", "KDSYMBOLS 1\nnext 1002\nsymbol 1000 a\nsymbol 1001 b\nsymbol 1000 c\n"},
        {"not a number", "KDSYMBOLS 1\nsymbol 1000 a\nC 0 0 nan\n"},
        {"number too large", "KDSYMBOLS 1\nsymbol 1000 a\nC 0 0 1e999\n"},
        {"NUL in the header", std::string("KDSYMBOLS 1\0\n", 13)},
    };
    const std::string before = WritePlanSymbolLibrary(Sentinel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanSymbolLibrary library = Sentinel();
        EXPECT_FALSE(ParsePlanSymbolLibrary(c.text, library));
        EXPECT_EQ(WritePlanSymbolLibrary(library), before);
    }
}

} // namespace
} // namespace Kandelor::Archicad
