#include "LibraryParts/GeneratedBlocks.hpp"

#include "Photometry/PlanSymbolData.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Kandelor::Archicad {
namespace {

const std::string kStart = kGeneratedBlockStartMarker;
const std::string kStop = kGeneratedBlockEndMarker;

// Compares with tests/golden/LibraryParts/<name> byte for byte; SOLVANE_UPDATE_GOLDEN=1 rewrites the file instead.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path file = std::filesystem::path(SOLVANE_SOURCE_DIR) / "tests/golden/LibraryParts" / name;
    if (const char* update = std::getenv("SOLVANE_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << file;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "differs from " << file;
}

TEST(GeneratedBlocks, MarkersHaveTheirLengths) {
    EXPECT_EQ(kStart.size(), 59u);
    EXPECT_EQ(kStop.size(), 43u);
}

TEST(GeneratedBlocks, BlocksMatchTheGoldenFiles) {
    ExpectGolden("luminaire-2d-block.gdl", BuildLuminaire2DBlock());
    ExpectGolden("luminaire-3d-block.gdl", BuildLuminaire3DBlock());
    ExpectGolden("circuit-text-2d.gdl", BuildCircuitText2D());
    ExpectGolden("parameter-block-all-standard.gdl", BuildParameterScript("", StandardParametersToHide(), ""));
}

TEST(GeneratedBlocks, EveryBlockLineEndsWithCrLf) {
    for (const std::string& block :
         {BuildLuminaire2DBlock(), BuildLuminaire3DBlock(), BuildParameterScript("", {"a", "b"}, "")}) {
        ASSERT_GE(block.size(), 2u);
        EXPECT_EQ(block.substr(0, kStart.size() + 2), kStart + "\r\n");
        EXPECT_EQ(block.substr(block.size() - kStop.size() - 2), kStop + "\r\n");
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (block[i] == '\n') {
                ASSERT_TRUE(i > 0 && block[i - 1] == '\r') << "bare LF at " << i;
            }
        }
    }
    // The circuit text and the plan symbol keep LF alone outside the block.
    EXPECT_EQ(BuildCircuitText2D().find('\r'), std::string::npos);
    const std::string block = BuildLuminaire2DBlock();
    std::string circuit = BuildCircuitText2D() + BuildPlanSymbol2D();
    std::string withCrLf;
    for (char c : circuit) {
        if (c == '\n')
            withCrLf += '\r';
        withCrLf += c;
    }
    EXPECT_NE(block.find(withCrLf + kStop + "\r\n"), std::string::npos);
}

TEST(GeneratedBlocks, HotspotLine) {
    EXPECT_EQ(EditableHotspot2("0", "kdCircuitY", 19001, "kdCircuitX", "1 + 128"),
              "\tHOTSPOT2 0, kdCircuitY, 19001, kdCircuitX, 1 + 128\n");
}

TEST(GeneratedBlocks, RemovingBlocks) {
    const std::string block = kStart + "\r\nX\r\n" + kStop;
    struct Case {
        const char* name;
        std::string script;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"no markers", "A\r\nB", "A\r\nB"},
        {"user line, block, user line", "U1\r\n" + block + "\r\nU2", "U1\r\nU2"},
        {"block at the very end", "U1\r\n" + block, "U1\r\n"},
        {"lone CR", block + "\rU2", "U2"},
        {"lone LF", block + "\nU2", "U2"},
        {"two blocks", block + "\r\nA\r\n" + block + "\r\nB", "A\r\nB"},
        {"start without end stays", "A\r\n" + kStart + "\r\nB", "A\r\n" + kStart + "\r\nB"},
        {"end before start stays", kStop + "\r\n" + "A", kStop + "\r\n" + "A"},
        {"second start unterminated", block + "\r\nA" + kStart + "B", "A" + kStart + "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceGeneratedBlock(c.script), c.expected) << c.name;
}

TEST(GeneratedBlocks, PuttingBlocksAtTheTop) {
    const std::string block3D = BuildLuminaire3DBlock();
    EXPECT_EQ(WithGenerated3DBlock(""), block3D);
    EXPECT_EQ(WithGenerated3DBlock("BLOCK 1, 1, 1\r\n"), block3D + "BLOCK 1, 1, 1\r\n");
    // User text before an old block ends up after the new one; regenerating twice equals regenerating once.
    const std::string user = "U1\r\n" + block3D + "U2\r\n";
    const std::string once = WithGenerated3DBlock(user);
    EXPECT_EQ(once, block3D + "U1\r\nU2\r\n");
    EXPECT_EQ(WithGenerated3DBlock(once), once);
    EXPECT_EQ(WithGenerated2DBlock(WithGenerated2DBlock("LINE2 0, 0, 1, 1\r\n")),
              WithGenerated2DBlock("LINE2 0, 0, 1, 1\r\n"));
    const std::string parameters = BuildParameterScript("VALUES \"x\" 1\r\n", {"gs_list"}, "");
    EXPECT_EQ(BuildParameterScript(parameters, {"gs_list"}, ""), parameters);
}

TEST(GeneratedBlocks, HiddenNamesGoInLinesOfEight) {
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
        names.push_back("p" + std::to_string(i));
    const std::string script = BuildParameterScript("", names, "EXTRA\r\n");
    std::size_t lines = 0;
    for (std::size_t at = script.find("HIDEPARAMETER "); at != std::string::npos;
         at = script.find("HIDEPARAMETER ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_NE(script.find("HIDEPARAMETER \"p16\"\r\n"), std::string::npos);
    EXPECT_NE(script.find("HIDEPARAMETER \"p0\", \"p1\", \"p2\", \"p3\", \"p4\", \"p5\", \"p6\", \"p7\"\r\n"),
              std::string::npos);
    EXPECT_NE(script.find("EXTRA\r\n" + kStop + "\r\n"), std::string::npos);
    EXPECT_EQ(BuildParameterScript("", {}, "").find("HIDEPARAMETER"), std::string::npos);
}

TEST(GeneratedBlocks, StandardParameterList) {
    const std::vector<std::string>& names = StandardParametersToHide();
    ASSERT_EQ(names.size(), 48u);
    EXPECT_EQ(names.front(), "gs_light_switch");
    EXPECT_EQ(names[16], "gs_list_accessories");
    EXPECT_EQ(names[32], "gs_list_lens");
    EXPECT_EQ(names.back(), "gs_onorm_modification");
    EXPECT_EQ(&names, &StandardParametersToHide());
}

} // namespace
} // namespace Kandelor::Archicad
