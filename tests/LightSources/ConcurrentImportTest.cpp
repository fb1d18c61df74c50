// Two imports at once by the program, as two users' sessions of one account run them: each part embeds the view
// from below of its own model, never the other's, and neither is left without one; two imports of one part name
// each keep a part of their own, with their own images.

#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "Support/Files.hpp"
#include "Support/RunProgram.hpp"

#include "library/ParameterSection.hpp"
#include "library/PartFile.hpp"
#include "project/Json.hpp"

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
            const auto run = TestSupport::WaitProgram(started[i], folder / "run");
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

// The part a saved project's Lamp tool was armed with, as the file its library list names; empty when none.
std::filesystem::path ArmedPartFile(const std::filesystem::path& project) {
    Host::Value json;
    std::string error;
    if (!Host::Json::Read(TestSupport::ReadFile(project), json, error))
        return {};
    const Host::Value& areas = json["areas"];
    const std::int64_t index = areas["toolDefaults"]["7"]["fields"]["libInd"].AsInt();
    const Host::Value& parts = areas["library"]["parts"];
    if (index < 1 || std::size_t(index) > parts.Size())
        return {};
    return parts.At(std::size_t(index) - 1).AsString();
}

// Two sessions import a model of the same name with the same IES file at once: the first is held by the host just
// after it opened its part under the name (the step between choosing the name and writing the part), the second runs
// to its end meanwhile, then the first goes on. Each project's Lamp tool holds a part of its own, the first under the
// name, the second under the name with "_2", each with its own model's image and size; the image the first placed
// in "Texturas SketchUp" is still its own.
TEST_F(ConcurrentImportTest, TwoImportsOfOneNameAtOnceKeepAPartEach) {
    const struct {
        const char* folder;
        double width; // of the model's square, in the file's units
        std::uint8_t grey;
    } models[] = {{"primeira", 1.0, 60}, {"segunda", 2.0, 220}};
    std::string images[2];
    Host::Fixture::AddStorey(0, 0.0, "Terreo");
    for (int i = 0; i < 2; ++i) {
        const auto folder = env.root / models[i].folder;
        const std::string w = std::to_string(models[i].width);
        WriteText(folder / "quadro.obj", "mtllib quadro.mtl\nv 0 0 0\nv " + w + " 0 0\nv " + w + " " + w + " 0\nv 0 " +
                                             w +
                                             " 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                             "usemtl Vidro claro\nf 1/1 2/2 3/3 4/4\n");
        WriteText(folder / "quadro.mtl", "newmtl Vidro claro\nKd 0.2 0.4 0.6\nmap_Kd vidro.png\n");
        ASSERT_EQ(Archicad::WritePngFile({2, 2, std::vector<std::uint8_t>(16, models[i].grey)}, folder / "vidro.png"),
                  NoError);
        images[i] = TestSupport::ReadFile(folder / "vidro.png");
        std::ofstream(folder / "projeto.json") << Host::Fixture::ProjectJson();
        std::ofstream(folder / "respostas.json")
            << R"({"files": [")" << (folder / "quadro.obj").string() << R"(", ")" << SOLVANE_TESTDATA_DIR
            << R"(/ies-external/cu-1.ies"], "dialogs": [{"dialog": 32610, "actions": [{"item": 6, "value": 100},
               {"press": 17}]}]})";
    }
    const auto run = [&](int i, std::vector<std::string> environment) {
        const auto folder = env.root / models[i].folder;
        environment.push_back("TMPDIR=" + env.root.string());
        environment.push_back("SOLVANE_CONFIG_DIR=" + (folder / "config").string());
        environment.push_back("SOLVANE_DATA_DIR=" + special.string());
        return TestSupport::StartProgram({SOLVANE_BINARY_DIR "/solvane", "run", (folder / "projeto.json").string(),
                                          "--command", "32504", "--answers", (folder / "respostas.json").string()},
                                         folder / "run", environment);
    };

    const pid_t first = run(0, {"SOLVANE_TEST_STEP=part-opened:stop"});
    if (!TestSupport::WaitUntilStopped(first)) {
        const auto ended = TestSupport::WaitProgram(first, env.root / "primeira" / "run");
        FAIL() << "the first import ended before it opened its part: " << ended.out << ended.err;
    }
    const auto second = TestSupport::WaitProgram(run(1, {}), env.root / "segunda" / "run");
    ::kill(first, SIGCONT);
    const auto firstEnded = TestSupport::WaitProgram(first, env.root / "primeira" / "run");
    ASSERT_EQ(firstEnded.status, 0) << firstEnded.out << firstEnded.err;
    ASSERT_EQ(second.status, 0) << second.out << second.err;

    const std::filesystem::path parts[] = {LibraryFolder() / "quadro - cu-1.gsm",
                                           LibraryFolder() / "quadro - cu-1_2.gsm"};
    double widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(models[i].folder);
        EXPECT_EQ(ArmedPartFile(env.root / models[i].folder / "projeto.json"), parts[i]);
        HostLibrary::PartFile part;
        std::string error;
        ASSERT_TRUE(HostLibrary::ReadPartFile(parts[i], part, error)) << error;
        const HostLibrary::PartSection* picture = HostLibrary::FindSection(part, HostLibrary::FourCC("GDLP"), 1);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->data == std::string("image/png", 10) + images[i]) << "another model's image";
        HostLibrary::ParameterSection parameters;
        const HostLibrary::PartSection* pard = HostLibrary::FindSection(part, HostLibrary::FourCC("PARD"));
        ASSERT_NE(pard, nullptr);
        ASSERT_TRUE(HostLibrary::DecodeParameterSection(pard->data, parameters, error)) << error;
        widths[i] = parameters.a;
        HostDisposeAddPars(&parameters.addPars);
    }
    EXPECT_GT(widths[0], 0.0);
    EXPECT_NEAR(widths[1], 2 * widths[0], 1e-9) << "each part has its own model's size";
    EXPECT_EQ(TestSupport::ReadFile(LibraryFolder() / "Texturas SketchUp" / "SKP_Vidro_claro.png"), images[0]);
    EXPECT_EQ(TestSupport::ReadFile(LibraryFolder() / "Texturas SketchUp" / "SKP_Vidro_claro_2.png"), images[1]);
}

} // namespace
} // namespace Kandelor::Testing
