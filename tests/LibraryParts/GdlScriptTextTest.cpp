#include "LibraryParts/GdlScriptText.hpp"

#include <gtest/gtest.h>

namespace Kandelor::Archicad {
namespace {

const std::string kStart = kSolidOperatorStartMarker;
const std::string kStop = kSolidOperatorEndMarker;

std::string Block(const std::string& body, const std::string& lineEnd = "\r\n") {
    return kStart + lineEnd + body + lineEnd + kStop + lineEnd;
}

TEST(GdlScriptText, MarkersHaveTheirLengths) {
    EXPECT_EQ(kStart.size(), 69u);
    EXPECT_EQ(kStop.size(), 39u);
}

TEST(GdlScriptText, TwoBlocksExtractFirstRemoveBothInsertNew) {
    const std::string first = Block("BLOCK 1, 1, 1");
    const std::string second = Block("BLOCK 2, 2, 2");
    const std::string script = "A\r\n" + first + "B\r\n" + second + "C\r\n";

    EXPECT_EQ(ExtractSolidOperatorBlock(script), first);
    EXPECT_EQ(RemoveAllSolidOperatorBlocks(script), "A\r\nB\r\nC\r\n");
    const std::string fresh = Block("BLOCK 9, 9, 9");
    EXPECT_EQ(InsertSolidOperatorBlock(script, fresh), fresh + "A\r\nB\r\nC\r\n");
}

TEST(GdlScriptText, LineBreakAfterTheLastMarkerGoesWithTheBlock) {
    struct Case {
        const char* name;
        std::string tail;
        std::string rest;
    };
    const Case cases[] = {
        {"crlf", "\r\nNEXT", "NEXT"}, {"lf", "\nNEXT", "NEXT"},        {"cr", "\rNEXT", "NEXT"},
        {"end of text", "", ""},      {"lf cr", "\n\rNEXT", "\rNEXT"}, {"no break", "NEXT", "NEXT"},
    };
    for (const Case& c : cases) {
        const std::string script = kStart + "\nX\n" + kStop + c.tail;
        EXPECT_EQ(RemoveAllSolidOperatorBlocks(script), c.rest) << c.name;
    }
}

TEST(GdlScriptText, UnterminatedStartMarkerStays) {
    const std::string script = "A\n" + kStart + "\nBODY\n";
    EXPECT_EQ(ExtractSolidOperatorBlock(script), "");
    EXPECT_EQ(RemoveAllSolidOperatorBlocks(script), script);
    EXPECT_EQ(InsertSolidOperatorBlock(script, "NEW\n"), "NEW\n" + script);
}

TEST(GdlScriptText, EndMarkerBeforeStartIsNotABlock) {
    const std::string script = kStop + "\n" + "TEXT\n";
    EXPECT_EQ(ExtractSolidOperatorBlock(script), "");
    EXPECT_EQ(RemoveAllSolidOperatorBlocks(script), script);
}

TEST(GdlScriptText, WholeWordSearchIgnoresCase) {
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    const Case cases[] = {
        {"MATERIAL mat", "mat", true}, {"x=MAT+1", "mat", true},    {"MATERIAL mat1", "mat", false},
        {"material", "mat", false},    {"mat_1 = 2", "mat", false}, {"~mat", "mat", false},
        {"mat", "mat", true},          {"anything", "", false},     {"", "mat", false},
        {"matmat mat", "mat", true},   {"a mat", "MAT", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainsGdlWord(c.text, c.word), c.found) << '"' << c.text << "\" / \"" << c.word << '"';
}

} // namespace
} // namespace Kandelor::Archicad
