// Two imports at once by the program, as two users' sessions of one account run them: each part embeds the view
// from below of its own model, never the other's, and neither is left without one.

#include "LibraryParts/LibraryTestFixture.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "Support/RunProgram.hpp"

#include "library/PartFile.hpp"

#include <fstream>

namespace Kandelor::Testing {
namespace {

// Width and height of the PNG embedded last in a part file ("image/png", a zero, the image); 0 x 0 without one.
std::pair<std::uint32_t, std::uint32_t> LastPictureSize(const std::filesystem::path& file) {
    HostLibrary::PartFile part;
    std::string error;
    if (!HostLibrary::ReadPartFile(file, part, error))
        return {0, 0};
    const HostLibrary::PartSection* view = nullptr;
    for (const auto& section : part.sections)
        if (section.code == HostLibrary::FourCC("GDLP"))
            view = &section;
    if (view == nullptr)
        return {0, 0};
    const std::string bytes(view->data.begin(), view->data.end());
    const std::string png = bytes.substr(bytes.find('\0') + 1);
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto big = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
    };
    return {big(16), big(20)};
}

class ConcurrentImportTest : public LibraryTest {};

TEST_F(ConcurrentImportTest, SimultaneousImportsEachEmbedTheirOwnViewFromBelow) {
    // The textured box is square from below; the bar is ten times longer than wide.
    WriteText(env.root / "modelos" / "barra.stl", [] {
        std::string text = "solid barra\n";
        const double c[8][3] = {{0, 0, 0},    {1, 0, 0},    {1, 0.1, 0},    {0, 0.1, 0},
                                {0, 0, 0.05}, {1, 0, 0.05}, {1, 0.1, 0.05}, {0, 0.1, 0.05}};
        const int t[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
        for (const auto& tri : t) {
            text += "facet normal 0 0 0\nouter loop\n";
            for (const int k : tri)
                text += "vertex " + std::to_string(c[k][0]) + " " + std::to_string(c[k][1]) + " " +
                        std::to_string(c[k][2]) + "\n";
            text += "endloop\nendfacet\n";
        }
        return text + "endsolid barra\n";
    }());
    const std::string ies = std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/cu-1.ies";
    const struct {
        std::filesystem::path model;
        const char* part;
        bool square;
    } imports[] = {{AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "BoxTextured - cu-1.gsm", true},
                   {env.root / "modelos" / "barra.stl", "barra - cu-1.gsm", false}};
    Host::Fixture::AddStorey(0, 0.0, "Terreo");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(LibraryFolder());
        std::vector<pid_t> started;
        for (std::size_t i = 0; i < std::size(imports); ++i) {
            const auto folder = env.root / ("sessao-" + std::to_string(round) + "-" + std::to_string(i));
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "projeto.json") << Host::Fixture::ProjectJson();
            std::ofstream(folder / "respostas.json")
                << R"({"files": [")" << imports[i].model.string() << R"(", ")" << ies
                << R"("], "dialogs": [{"dialog": 32610, "actions": [{"item": 6, "value": 100}, {"press": 17}]}]})";
            // One account: the same private temporary folder and the same library folder for both.
            started.push_back(TestSupport::StartProgram(
                {SOLVANE_BINARY_DIR "/solvane", "run", (folder / "projeto.json").string(), "--command", "32504",
                 "--answers", (folder / "respostas.json").string()},
                folder / "run",
                {"TMPDIR=" + env.root.string(), "SOLVANE_CONFIG_DIR=" + (folder / "config").string(),
                 "SOLVANE_DATA_DIR=" + special.string()}));
        }
        for (std::size_t i = 0; i < std::size(imports); ++i) {
            const auto folder = env.root / ("sessao-" + std::to_string(round) + "-" + std::to_string(i));
            const auto run = TestSupport::WaitProgram(started[i], folder / "run", std::chrono::seconds(120));
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("embutida no objeto"), std::string::npos) << run.out;
            const auto [width, height] = LastPictureSize(LibraryFolder() / imports[i].part);
            ASSERT_GT(width, 0u) << imports[i].part;
            ASSERT_GT(height, 0u) << imports[i].part;
            if (imports[i].square)
                EXPECT_EQ(width, height) << imports[i].part;
            else
                EXPECT_GT(std::max(width, height), 5 * std::min(width, height)) << imports[i].part;
        }
    }
}

} // namespace
} // namespace Kandelor::Testing
