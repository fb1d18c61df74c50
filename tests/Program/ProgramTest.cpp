// The `solvane` program's interface: what people and scripts rely on.

#include "Analysis/ActivitySuggestion.hpp"
#include "Scene/SceneProject.hpp"
#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"
#include "project/Json.hpp"
#include "project/ProjectFile.hpp"
#include "testing/DrawingFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

const std::string Program = SOLVANE_BINARY_DIR "/solvane";
const std::filesystem::path Sample = SOLVANE_SOURCE_DIR "/samples/projeto-exemplo.json";
const std::string Lamp = "5A1E0000-0000-4000-8000-00000000000A";

std::string Radiance() {
    const char* own = std::getenv("RADIANCE");
    return own != nullptr && *own != '\0' ? own : SOLVANE_SOURCE_DIR "/.venv/radiance";
}

class ProgramTest : public testing::Test {
protected:
    TestSupport::ProgramResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), Program);
        return TestSupport::RunProgram(args, temp.root / ("run" + std::to_string(++runs)),
                                       {"TMPDIR=" + temp.root.string(),
                                        "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(),
                                        "SOLVANE_DATA_DIR=" + (temp.root / "data").string()});
    }
    std::filesystem::path CopySample(const std::string& name = "projeto.json") {
        auto target = temp.root / name;
        std::filesystem::copy_file(Sample, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    static Host::Value Parse(const std::filesystem::path& file) {
        Host::Value v;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(file), v, error)) << error;
        return v;
    }
    static std::size_t Lines(const std::string& text) {
        return std::size_t(std::count(text.begin(), text.end(), '\n'));
    }

    TestSupport::TempEnv temp;
    int runs = 0;
};

TEST_F(ProgramTest, HelpAndVersion) {
    auto help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("solvane run PROJETO --command ID"), std::string::npos);
    auto version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "solvane 0.1.0\n");
}

TEST_F(ProgramTest, UsageErrorsGiveOneLineAndStatusTwo) {
    auto project = CopySample();
    const std::string before = TestSupport::ReadFile(project);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"run"},
        {"run", project.string()},
        {"run", project.string(), "--command"},
        {"run", project.string(), "--command", "abc"},
        {"run", project.string(), "--command", "32505", "--menu", "32533:1"},
        {"run", project.string(), "--menu", "32533"},
        {"run", project.string(), "--command", "32505", "--bogus"},
        {"run", project.string(), "--command", "32505", "--select", "nao-e-guid"},
        {"run", project.string(), "--command", "32505", "--select", Lamp + ","},
        {"run", project.string(), "--command", "99"},
        {"run", project.string(), "--menu", "32533:6"},
        {"run", project.string(), "--menu", "33533:1"},
        {"demo", "a", "b"},
        {"--version", "x"},
    };
    for (const auto& args : cases) {
        auto r = Run(args);
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown << "\n" << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << shown << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("solvane: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(TestSupport::ReadFile(project), before);

    // A light menu id with --dark, or a dark one without it, says which id the other mode takes.
    const struct {
        std::vector<std::string> args;
        const char* hint;
    } menus[] = {
        {{"run", project.string(), "--menu", "32535:3", "--dark"}, "(com --dark, o mesmo menu é o 33535)"},
        {{"run", project.string(), "--menu", "33533:1"}, "(os menus 335xx valem com --dark)"},
    };
    for (const auto& c : menus) {
        auto r = Run(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
    }
}

TEST_F(ProgramTest, UnreadableInputGivesOneLineAndStatusOneAndLeavesTheFile) {
    auto broken = temp.root / "quebrado.json";
    std::ofstream(broken) << "{\"formato\": \"solvane-projeto\", \"versao\": 1, \"elements\": [}";
    const std::string brokenBefore = TestSupport::ReadFile(broken);
    auto project = CopySample();
    const std::string before = TestSupport::ReadFile(project);
    auto answers = temp.root / "respostas.json";
    std::ofstream(answers) << R"({"alerts": [7]})";
    const std::vector<std::vector<std::string>> cases = {
        {"run", (temp.root / "nao-existe.json").string(), "--command", "32505"},
        {"run", broken.string(), "--command", "32505"},
        {"run", temp.root.string(), "--command", "32505"},
        {"run", project.string(), "--command", "32505", "--answers", (temp.root / "nada.json").string()},
        {"run", project.string(), "--command", "32505", "--answers", answers.string()},
        {"run", project.string(), "--command", "32505", "--select", "5A1E0000-0000-4000-8000-0000000000FF"},
    };
    for (const auto& args : cases) {
        auto r = Run(args);
        EXPECT_EQ(r.status, 1) << args[1] << "\n" << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    }
    EXPECT_EQ(TestSupport::ReadFile(broken), brokenBefore);
    EXPECT_EQ(TestSupport::ReadFile(project), before);
}

TEST_F(ProgramTest, ComplaintsAboutTheInputStayOnOneLine) {
    // Line ends inside quoted names, a file name with a line end, and a byte-order mark before the document.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"chave.json", "{\"formato\": \"solvane-projeto\", \"versao\": 1, \"a\\nb\\r\": 1}"},
        {"repetida.json", "{\"a\\nb\": 1, \"a\\nb\": 2}"},
        {"linha\nnova.json", "["},
        {"bom.json", "\xEF\xBB\xBF{}"},
    };
    for (const auto& [name, text] : files) {
        std::ofstream(temp.root / name, std::ios::binary) << text;
        auto r = Run({"run", (temp.root / name).string(), "--command", "32523"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_EQ(TestSupport::ReadFile(temp.root / name), text);
    }
    auto r = Run({"run", (temp.root / "bom.json").string(), "--command", "32523"});
    EXPECT_NE(r.err.find("byte 0xEF"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, RunsACommandAndSavesTheProject) {
    auto project = CopySample();
    auto r = Run({"run", project.string(), "--command", "32523", "--select", Lamp + "," + Lamp});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Host::Value saved = Parse(project);
    ASSERT_EQ(saved["selection"].Size(), 1u) << "a GUID named twice is selected once";
    EXPECT_EQ(saved["selection"].At(0).AsString(), Lamp);
    EXPECT_EQ(saved["elements"].Size(), Parse(Sample)["elements"].Size());
    // Nothing the run did not change is added to the project.
    EXPECT_FALSE(saved["areas"].Has("library")) << TestSupport::ReadFile(project);
}

TEST_F(ProgramTest, MenuItemsInDarkModeAndSaveAs) {
    auto project = CopySample();
    const std::string before = TestSupport::ReadFile(project);
    auto copy = temp.root / "saida" / "copia.json";
    std::filesystem::create_directories(copy.parent_path());
    auto r = Run({"run", project.string(), "--menu", "33535:1", "--dark", "--save-as", copy.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TestSupport::ReadFile(project), before);
    EXPECT_EQ(Parse(copy)["elements"], Parse(Sample)["elements"]);
}

// The main job on a small calculable project of its own (the bundled sample takes a minute): a calculation with
// the real Radiance, the tables, the views, the pictures and the summary; a second run replaces the results.
TEST_F(ProgramTest, DemoCalculatesTheSampleAndASecondRunReplacesTheResults) {
    const auto samples = temp.root / "samples";
    std::int32_t sheet = 0;
    std::filesystem::create_directories(samples);
    {
        Host::Fixture::ResetHost();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
        Host::Fixture::AddStandardAttributes();
        SceneTest::AddZone("Escritório", {SceneTest::Rect(0, 0, 2, 2)}, 2.6);
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 1.0, 1.0, 2.5, 0, API_LampID);
        // A section across the room, and a worksheet whose reference is no file name.
        Host::Fixture::ElementSpec marker{.type = API_ViewMarkerID};
        marker.memo["markerData"]["line"] =
            Host::Value::Array{Host::Value::Array{-0.5, 1.0}, Host::Value::Array{2.5, 1.0}};
        marker.memo["markerData"]["depth"] =
            Host::Value::Array{Host::Value::Array{-0.5, 3.0}, Host::Value::Array{2.5, 3.0}};
        Host::Fixture::AddDatabase(APIWind_SectionID, "Corte A", Host::Fixture::AddElement(marker), "A");
        sheet = Host::Fixture::AddDatabase(APIWind_WorksheetID, "Folha", {}, "../../fora");
        std::string error;
        ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), samples / "projeto-luminotecnico.json", error))
            << error;
        Host::Fixture::ResetHost();
    }
    const std::string radiance = Radiance();
    auto demo = [&] {
        return TestSupport::RunProgram(
            {Program, "demo", (temp.root / "demo").string()}, temp.root / ("demo" + std::to_string(++runs)),
            {"TMPDIR=" + temp.root.string(), "RADIANCE=" + radiance, "SOLVANE_SAMPLES=" + samples.string(),
             "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string()});
    };
    auto first = demo();
    EXPECT_EQ(first.status, 0) << first.err;
    for (const std::string& file :
         {std::string("projeto-calculado.json"), std::string("relatorio.txt"), std::string("pavimento-0-simulacao.png"),
          std::string("folha-MET.png"), std::string("folha-QDL01.png"), std::string("corte-A.png"),
          "folha-" + std::to_string(sheet) + ".png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(temp.root / "demo" / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(temp.root / "fora.png"));
    EXPECT_NE(first.out.find("== Resumo por Zona"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("  Escritório: Em "), std::string::npos) << first.out;
    // Every number of the summary reads as Portuguese: a decimal comma, never a point.
    const std::string summary = first.out.substr(first.out.find("== Resumo por Zona"));
    EXPECT_TRUE(std::regex_search(summary, std::regex(R"(U0 \d,\d\d, UGR (\d+,\d|-) \|)"))) << summary;
    EXPECT_EQ(summary.find('.'), std::string::npos) << summary;
    EXPECT_NE(first.out.find("Metodologia Solvane\" - criada"), std::string::npos);

    auto second = demo();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find(" elemento(s) do calculo anterior substituido(s)"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Metodologia Solvane\" - atualizada"), std::string::npos);
}

// The main job's closing lines, one per Zone: a meeting room whose task area lies in a closed block has no Em, so
// no verdict (it was left out, and its check was counted for the next Zone); a room without activity is not
// verified.
TEST_F(ProgramTest, DemoSummaryOfAZoneWithoutTaskAreaPointsAndOfTheNextZone) {
    ASSERT_TRUE(Kandelor::Simulation::SuggestActivityForZoneName("Ambiente 7").empty());
    const auto samples = temp.root / "samples";
    std::filesystem::create_directories(samples);
    {
        Host::Fixture::ResetHost();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
        Host::Fixture::AddStandardAttributes();
        SceneTest::AddZone("Sala de reunião", {SceneTest::Rect(0, 0, 2, 2)}, 2.6);
        SceneTest::AddSlab(SceneTest::Rect(0.45, 0.45, 1.55, 1.55), 0.0, 1.0);
        SceneTest::AddZone("Ambiente 7", {SceneTest::Rect(3, 0, 5, 2)}, 2.6);
        for (const double x : {1.0, 4.0})
            SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), x, 1.0, 2.5, 0, API_LampID);
        std::string error;
        ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), samples / "projeto-luminotecnico.json", error))
            << error;
        Host::Fixture::ResetHost();
    }
    const auto r = TestSupport::RunProgram({Program, "demo", (temp.root / "demo").string()}, temp.root / "demo-run",
                                           {"TMPDIR=" + temp.root.string(), "RADIANCE=" + Radiance(),
                                            "SOLVANE_SAMPLES=" + samples.string(),
                                            "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.out.find("== Resumo por Zona");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::vector<std::string> zones;
    std::istringstream summary(r.out.substr(at));
    for (std::string line; std::getline(summary, line);)
        if (line.rfind("  ", 0) == 0)
            zones.push_back(line);
    ASSERT_EQ(zones.size(), 2u) << r.out.substr(at);
    EXPECT_TRUE(std::regex_match(zones[0], std::regex("  Sala de reunião: sem pontos de cálculo na área de tarefa, "
                                                      "UGR (\\d+,\\d|-) \\| .+ \\| SEM DADO")))
        << zones[0];
    EXPECT_TRUE(
        std::regex_match(zones[1], std::regex("  Ambiente 7: Em \\d+ lx, Emin \\d+ lx, U0 \\d,\\d\\d, UGR - \\| "
                                              "sem atividade \\| sem verificação")))
        << zones[1];
}

// Process ids of the running (not yet reaped) children of a process that run the given program.
std::vector<pid_t> ChildrenRunning(pid_t parent, const std::string& program) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the command name may hold blanks, so read after its closing parenthesis.
        const std::string stat = TestSupport::ReadFile(entry.path() / "stat");
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
            continue;
        char state = stat[close + 2];
        const pid_t ppid = pid_t(std::atol(stat.c_str() + close + 4));
        if (ppid == parent && state != 'Z' && stat.substr(open + 1, close - open - 1) == program)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

bool StillRunning(pid_t pid) {
    const std::string stat = TestSupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
           stat.find("(rtrace)") != std::string::npos;
}

// While it lives, a process left running by a program this one started becomes this one's child when that program
// ends, so that the test sees it rather than the system.
struct AdoptedOrphans {
    AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    AdoptedOrphans(const AdoptedOrphans&) = delete;
    AdoptedOrphans& operator=(const AdoptedOrphans&) = delete;
};

// A termination request while Radiance runs cancels the calculation as the Cancel button does: the rtrace
// children end with it, nothing is drawn, and the program stops without writing the project.
TEST_F(ProgramTest, TerminationRequestCancelsTheCalculationAndLeavesTheProject) {
    const auto project = temp.root / "projeto.json";
    std::filesystem::copy_file(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", project);
    std::filesystem::copy(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico - Biblioteca Inserida",
                          temp.root / "projeto - Biblioteca Inserida");
    const std::string before = TestSupport::ReadFile(project);
    // The add-on beside a Radiance of its own, the first it looks for, whose calculating rtrace waits, until it is
    // killed, for a writer that never comes: it is running whenever the request reaches the program. Its version and
    // the other programs are the real ones.
    const std::filesystem::path real = Radiance(), addOn = temp.root / "complemento";
    const std::filesystem::path radiance = addOn / "Solvane Radiance";
    std::filesystem::create_directories(radiance / "bin");
    std::filesystem::create_symlink(SOLVANE_BINARY_DIR "/Solvane.so", addOn / "Solvane.so");
    std::filesystem::create_directory_symlink(real / "lib", radiance / "lib");
    for (const char* program : {"ies2rad", "xform", "oconv"})
        std::filesystem::create_symlink(real / "bin" / program, radiance / "bin" / program);
    const auto never = temp.root / "nunca";
    ASSERT_EQ(::mkfifo(never.c_str(), 0600), 0);
    std::ofstream(radiance / "bin" / "rtrace")
        << "#!/bin/sh\ncase \"$1\" in -version) exec '" << (real / "bin" / "rtrace").string()
        << "' -version;; esac\nread _ < '" << never.string() << "'\n";
    std::filesystem::permissions(radiance / "bin" / "rtrace", std::filesystem::perms::owner_all);

    const AdoptedOrphans adopted;
    const auto scratch = temp.root / "calculo";
    const pid_t pid = TestSupport::StartProgram(
        {Program, "run", project.string(), "--command", "32505"}, scratch,
        {"TMPDIR=" + temp.root.string(), "SOLVANE_ADDON=" + (addOn / "Solvane.so").string(),
         "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(), "SOLVANE_DATA_DIR=" + (temp.root / "data").string(),
         "SOLVANE_TEST_STEP=started rtrace:stop"});
    ASSERT_GT(pid, 0);
    // Held once the calculation's first rtrace runs (the version probe is not a calculation's); the request comes
    // meanwhile and is taken when the program goes on.
    ASSERT_TRUE(TestSupport::WaitUntilStopped(pid));
    const std::vector<pid_t> rtrace = ChildrenRunning(pid, "rtrace");
    EXPECT_FALSE(rtrace.empty()) << "no rtrace seen";
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    const auto r = TestSupport::WaitProgram(pid, scratch);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out << r.err;
    EXPECT_NE(r.out.find("calculo cancelado - nada foi desenhado."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("o projeto não foi gravado"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    for (pid_t child : rtrace) {
        EXPECT_FALSE(StillRunning(child)) << "rtrace " << child << " outlived the cancel";
        // Ended and collected by the program itself: one it left running would be this process's child now.
        int status = 0;
        const pid_t left = ::waitpid(child, &status, WNOHANG);
        EXPECT_EQ(left, -1) << "rtrace " << child << " outlived the program";
        if (left == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
    EXPECT_EQ(TestSupport::ReadFile(project), before);
}

} // namespace

namespace {

TEST(ProgramPart, UsageOfThePartPrinter) {
    TestSupport::TempEnv temp;
    auto missing = TestSupport::RunProgram({Program, "part"}, temp.root / "a");
    EXPECT_EQ(missing.status, 2);
    auto unreadable = TestSupport::RunProgram({Program, "part", (temp.root / "nada.gsm").string()}, temp.root / "b");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(std::count(unreadable.err.begin(), unreadable.err.end(), '\n'), 1);
}

} // namespace
