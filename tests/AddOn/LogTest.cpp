#include "AddOn/Log.hpp"
#include "Support/Files.hpp"
#include "Support/TempEnv.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sys/stat.h>

namespace Log = Kandelor::Log;

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }

    std::filesystem::path LogFolder() const { return temp.PrivateFolder() / "Solvane"; }

    std::vector<std::string> Lines(const char* name) const {
        std::ifstream in(LogFolder() / name, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // "HH:MM:SS  text"
    static std::string TextOf(const std::string& line) {
        static const std::regex stamp(R"(^\d\d:\d\d:\d\d  )");
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        return line.size() >= 10 ? line.substr(10) : std::string();
    }

    TestSupport::TempEnv temp;
};

TEST_F(LogTest, PercentIsDoubledOnlyTowardsTheHost) {
    Log::BeginCommandLog("Teste");
    Log::Report("Uniformidade 80% atingida");
    ASSERT_EQ(Host::Fixture::ReportLines().size(), 1u);
    EXPECT_EQ(Host::Fixture::ReportLines()[0].text, "Solvane: Uniformidade 80% atingida");
    EXPECT_TRUE(Host::Fixture::ReportLines()[0].fault.empty());
    EXPECT_FALSE(Host::Fixture::ReportLines()[0].alert);
    auto report = Lines("relatorio.txt");
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(TextOf(report[1]), "Uniformidade 80% atingida");
    EXPECT_EQ(Log::EscapePercent("a%b%%"), "a%%b%%%%");
    EXPECT_EQ(Log::EscapePercent("ação"), "ação");
}

TEST_F(LogTest, CommandLogEmptiesTwoFilesAndGrowsTheHistory) {
    Log::BeginCommandLog("Primeiro");
    Log::ReportAlert("Selecione uma Zona.");
    Log::Progress("etapa 1");
    Log::BeginCommandLog("Cálculo de iluminação");

    for (const char* name : {"relatorio.txt", "progresso.txt"}) {
        auto lines = Lines(name);
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(TextOf(lines[0]), "=== Cálculo de iluminação") << name;
    }
    auto history = Lines("historico.txt");
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(TextOf(history[0]), "=== Primeiro");
    EXPECT_EQ(TextOf(history[1]), "Selecione uma Zona.");
    EXPECT_EQ(TextOf(history[2]), "=== Cálculo de iluminação");
    // The title goes to the files only, and alerts carry their flag to the host.
    ASSERT_EQ(Host::Fixture::ReportLines().size(), 1u);
    EXPECT_TRUE(Host::Fixture::ReportLines()[0].alert);

    Log::Report("");
    auto report = Lines("relatorio.txt");
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1].size(), 10u);
    EXPECT_EQ(report[1].substr(8), "  ");
}

TEST_F(LogTest, MultiLineTextKeepsItsOwnLineEnds) {
    Log::BeginCommandLog("T");
    Log::Progress("linha 1\nlinha 2");
    auto lines = Lines("progresso.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(TextOf(lines[1]), "linha 1");
    EXPECT_EQ(lines[2], "linha 2");
}

TEST_F(LogTest, LogFolderIsPrivate) {
    Log::Report("x");
    struct stat st {};
    ASSERT_EQ(::lstat(LogFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(temp.PrivateFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat((LogFolder() / "relatorio.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(LogTest, LinkedLogFileIsNotFollowed) {
    Log::Report("x");
    auto victim = temp.root / "victim.txt";
    std::ofstream(victim) << "keep";
    std::filesystem::remove(LogFolder() / "historico.txt");
    std::filesystem::create_symlink(victim, LogFolder() / "historico.txt");
    Log::Report("y");
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "keep");
}

TEST_F(LogTest, ReportReachesTheHostWhenTheFolderCannotBeWritten) {
    ::setenv("TMPDIR", (temp.root / "missing").c_str(), 1);
    Log::BeginCommandLog("T");
    Log::Report("ainda visível");
    Log::Report("de novo");
    // The failure is said once, the lines themselves always.
    ASSERT_EQ(Host::Fixture::ReportLines().size(), 3u);
    EXPECT_EQ(Host::Fixture::ReportLines()[0].text.rfind("Solvane: o registro não pôde ser gravado: ", 0), 0u);
    EXPECT_EQ(Host::Fixture::ReportLines()[1].text, "Solvane: ainda visível");
    EXPECT_EQ(Host::Fixture::ReportLines()[2].text, "Solvane: de novo");
    EXPECT_FALSE(std::filesystem::exists(temp.root / "missing"));
}

TEST_F(LogTest, FifoOrHardLinkAtALogPathIsRefusedAndReportedOncePerCommand) {
    Log::BeginCommandLog("Primeiro");
    auto victim = temp.root / "victim.txt";
    std::ofstream(victim) << "keep";
    std::filesystem::remove(LogFolder() / "historico.txt");
    std::filesystem::create_hard_link(victim, LogFolder() / "historico.txt");
    std::filesystem::remove(LogFolder() / "relatorio.txt");
    ASSERT_EQ(::mkfifo((LogFolder() / "relatorio.txt").c_str(), 0600), 0);
    Host::Fixture::ResetHost();
    Log::Report("a");
    Log::Report("b");
    ASSERT_EQ(Host::Fixture::ReportLines().size(), 3u);
    EXPECT_EQ(Host::Fixture::ReportLines()[1].text.rfind("Solvane: o registro não pôde ser gravado: ", 0), 0u);
    EXPECT_EQ(TestSupport::ReadFile(victim), "keep");
    Log::BeginCommandLog("Segundo"); // the FIFO is refused again, and said again for the new command
    Log::Progress("c");
    EXPECT_EQ(Host::Fixture::ReportLines().size(), 4u);
}

TEST_F(LogTest, ErrorNamesAndCheckApiError) {
    // The codes as the host defines them, written out, so that a wrong constant cannot hide behind its own name.
    struct Case {
        GSErrCode code;
        const char* name;
    } cases[] = {
        {0, "NoError"},
        {GSErrCode(0x81060001), "APIERR_GENERAL"},
        {GSErrCode(0x81060002), "APIERR_MEMFULL"},
        {GSErrCode(0x81060003), "APIERR_CANCEL"},
        {GSErrCode(0x81060065), "APIERR_BADID"},
        {GSErrCode(0x81060066), "APIERR_BADINDEX"},
        {GSErrCode(0x81060068), "APIERR_BADPARS"},
        {GSErrCode(0x81060069), "APIERR_BADPOLY"},
        {GSErrCode(0x8106006A), "APIERR_BADDATABASE"},
        {GSErrCode(0x810600CB), "APIERR_NOPLAN"},
        {GSErrCode(0x81060132), "APIERR_NOTMINE"},
        {GSErrCode(0x81060388), "APIERR_REFUSEDCMD"},
        {GSErrCode(0x8106038A), "APIERR_READONLY"},
        {GSErrCode(0x8106038D), "APIERR_NEEDSUNDOSCOPE"},
        {GSErrCode(0x81060387), "unknown error 0x81060387"},
        {GSErrCode(0x810600C9), "unknown error 0x810600c9"},
        {1, "unknown error 0x1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::ApiErrorName(c.code), c.name);

    Log::BeginCommandLog("T");
    EXPECT_EQ(Log::CheckApiError("nada", NoError), NoError);
    EXPECT_TRUE(Host::Fixture::ReportLines().empty());
    EXPECT_EQ(Lines("relatorio.txt").size(), 1u);

    EXPECT_EQ(Log::CheckApiError("Passo", APIERR_BADPOLY), APIERR_BADPOLY);
    EXPECT_EQ(Log::CheckApiError("HostX", APIERR_NOTOFFERED), APIERR_NOTOFFERED);
    const auto& lines = Host::Fixture::ReportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Solvane: Passo failed: APIERR_BADPOLY (0x81060069)");
    EXPECT_FALSE(lines[0].alert);
    EXPECT_EQ(lines[1].text, "Solvane: HostX failed: unknown error 0x81060387 (0x81060387)");
}

} // namespace
