/*
 * Tests for choosing an IES file: the proposed part names and extension stripping, reading the
 * chosen file into names and photometry, the refusals for cancelled, missing, unreadable, empty
 * and wrongly typed files, UTF-8 keyword text, the read size limit, and reader warnings. Each test
 * answers the host's file dialog with one path, through `AnswerFile`, before calling
 * `ChooseIesFile`. The host is reset before and after each test, so scripted answers, report lines
 * and recorded faults from one test never reach another. Files written by a test go under a
 * temporary root that `temp` owns.
 */
#include "LightSources/IesFileChoice.hpp"

#include "Photometry/Utf8Text.hpp"
#include "Support/TempEnv.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;

namespace {

std::string TestData(const std::string& name) {
    return std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/" + name;
}

class IesFileChoiceTest : public testing::Test {
protected:
    // Resetting in both places clears answers, report lines and faults left by this test or an
    // earlier one.
    void SetUp() override { Fixture::ResetHost(); }
    void TearDown() override { Fixture::ResetHost(); }

    void AnswerFile(const std::string& path) {
        std::string error;
        // The path is placed into the JSON text as it is, inside the "files" list of one entry.
        ASSERT_TRUE(Fixture::SetAnswers(R"({"files": [")" + path + R"("]})", error)) << error;
    }
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto file = temp.root / name;
        // Binary mode keeps the bytes, such as "\r\n", exactly as given.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& line : Fixture::ReportLines())
            lines.push_back((line.alert ? "! " : "") + line.text);
        return lines;
    }

    TestSupport::TempEnv temp;
};

TEST_F(IesFileChoiceTest, ProposedPartNames) {
    const struct {
        const char* source;
        const char* base;
        const char* expected;
    } cases[] = {
        {"Spot.gsm", "ABC123", "Spot - ABC123"},
        {"Spot ABC123.gsm", "ABC123", "Spot ABC123 - IES"},
        {"Spot", "", "Spot - IES"},
        {"", "ABC", "ABC - IES"},
        {"", "", "Luminaria IES"},
        {"ABC", "ABC123", "ABC - IES"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(K::Commands::DefaultPartName(c.source, c.base).ToCStr(GS::CC_UTF8), c.expected) << c.source;

    const struct {
        const char* name;
        const char* expected;
    } strips[] = {
        {"Modelo.SKP", "Modelo"}, {"a.ies.gsm", "a.ies"}, {".gsm", ".gsm"}, {"Luz.Ies", "Luz"}, {"Luz.obj", "Luz.obj"}};
    for (const auto& s : strips)
        EXPECT_EQ(K::Commands::StripPartExtension(s.name).ToCStr(GS::CC_UTF8), s.expected) << s.name;
}

TEST_F(IesFileChoiceTest, ChosenFileIsReadWithItsNamesAndTheDialogFiltersIesFiles) {
    AnswerFile(TestData("cu-3.ies"));
    K::Commands::IesFileChoice choice;
    ASSERT_TRUE(K::Commands::ChooseIesFile(choice));
    EXPECT_EQ(choice.fileName.ToCStr(GS::CC_UTF8), "cu-3.ies");
    EXPECT_EQ(choice.baseName.ToCStr(GS::CC_UTF8), "cu-3");
    // 37 vertical and 25 horizontal angles are the counts of cu-3.ies as the reader reads it.
    EXPECT_EQ(choice.photometry.verticalAngles.size(), 37u);
    EXPECT_EQ(choice.photometry.horizontalAngles.size(), 25u);
    EXPECT_EQ(K::Photometry::KeywordValue(choice.photometry, "LAMP"), "ARBAY2-95");

    const auto& shown = Fixture::User().fileDialogsShown;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Escolha o arquivo IES da luminaria");
    EXPECT_EQ(shown[0].filters, std::vector<std::string>{"Fotometria IES (*.ies)"});
    EXPECT_EQ(shown[0].extensions, std::vector<std::string>{"ies"});
    // The type is added once and found again afterwards.
    EXPECT_EQ(K::Commands::IesFileType(), K::Commands::IesFileType());
    EXPECT_TRUE(Fixture::User().faults.empty());
}

TEST_F(IesFileChoiceTest, CancelUnreadableRefusedAndWrongType) {
    {
        // With no file answer scripted, the dialog returns as cancelled, and a cancel reports
        // nothing.
        K::Commands::IesFileChoice choice; // no answer: the user cancels
        EXPECT_FALSE(K::Commands::ChooseIesFile(choice));
        EXPECT_TRUE(Lines().empty());
    }
    {
        AnswerFile((temp.root / "falta.ies").string());
        K::Commands::IesFileChoice choice;
        EXPECT_FALSE(K::Commands::ChooseIesFile(choice));
        EXPECT_EQ(Lines(), std::vector<std::string>{"! Solvane: Nao foi possivel ler o arquivo IES."});
        Fixture::ClearReport();
    }
    {
        // A directory with an .ies name fails in the same way, and with the same alert, as a
        // missing file.
        std::filesystem::create_directory(temp.root / "pasta.ies");
        AnswerFile((temp.root / "pasta.ies").string());
        K::Commands::IesFileChoice choice;
        EXPECT_FALSE(K::Commands::ChooseIesFile(choice));
        EXPECT_EQ(Lines(), std::vector<std::string>{"! Solvane: Nao foi possivel ler o arquivo IES."});
        Fixture::ClearReport();
    }
    {
        AnswerFile(Write("vazio.ies", "").string());
        K::Commands::IesFileChoice choice;
        EXPECT_FALSE(K::Commands::ChooseIesFile(choice));
        // The file name is already filled in when the empty contents are refused.
        EXPECT_EQ(choice.fileName.ToCStr(GS::CC_UTF8), "vazio.ies");
        ASSERT_EQ(Lines().size(), 1u);
        // Only the start of the refusal alert is fixed; the reader's reason follows it.
        EXPECT_EQ(Lines()[0].rfind("! Solvane: O arquivo IES foi recusado: ", 0), 0u) << Lines()[0];
        Fixture::ClearReport();
    }
    {
        AnswerFile(Write("luminaria.txt", "IESNA:LM-63-2002\n").string());
        K::Commands::IesFileChoice choice;
        EXPECT_FALSE(K::Commands::ChooseIesFile(choice));
        // A .txt file whose contents are a valid header still fails: no report line is written,
        // and one host fault names the file.
        EXPECT_TRUE(Lines().empty());
        ASSERT_EQ(Fixture::User().faults.size(), 1u);
        EXPECT_NE(Fixture::User().faults[0].find("luminaria.txt"), std::string::npos);
    }
}

TEST_F(IesFileChoiceTest, KeywordValuesBecomeUtf8AndSizeIsBounded) {
    // cu-4 holds a Latin-1 byte in a keyword.
    AnswerFile(TestData("cu-4.ies"));
    K::Commands::IesFileChoice choice;
    ASSERT_TRUE(K::Commands::ChooseIesFile(choice));
    for (const auto& keyword : choice.photometry.keywords) {
        // Converting the text to valid UTF-8 again changes nothing, so the Latin-1 byte was
        // already converted when the file was read.
        EXPECT_EQ(keyword.value, K::Photometry::ToValidUtf8(keyword.value)) << keyword.name;
        EXPECT_EQ(keyword.name, K::Photometry::ToValidUtf8(keyword.name));
    }

    std::string bytes;
    const auto big = Write("grande.ies", std::string(2048, 'x'));
    // 2048 bytes exceed the 1024-byte limit, so the read fails; a 4096-byte limit lets the whole
    // file through.
    EXPECT_FALSE(K::Commands::ReadWholeFile(IO::Location(big), bytes, 1024));
    EXPECT_TRUE(K::Commands::ReadWholeFile(IO::Location(big), bytes, 4096));
    EXPECT_EQ(bytes.size(), 2048u);
    EXPECT_TRUE(K::Commands::ReadWholeFile(IO::Location(Write("vazio.ies", "")), bytes));
    // The buffer held 2048 bytes before this read, so an empty result shows the buffer is
    // replaced, not appended to.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(IesFileChoiceTest, ReaderWarningsAreReportedInOrder) {
    // An unknown version, a continuation before any keyword, a value after the table, no lamp, a multiplier of 0 and
    // the photometry without light it makes.
    const std::string text =
        "IESNA:LM-63-2005\r\n[MORE] x\r\n[MANUFAC] X\r\nTILT=NONE\r\n0 1000 0 3 2 1 2 0.1 0.1 0\r\n"
        "1 1 10\r\n0 45 90\r\n0 90\r\n100 50 10\r\n100 50 10\r\n7\r\n";
    AnswerFile(Write("avisos.ies", text).string());
    K::Commands::IesFileChoice choice;
    // Warnings do not make the choice fail.
    ASSERT_TRUE(K::Commands::ChooseIesFile(choice));
    ASSERT_EQ(choice.warnings.size(), 6u);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), choice.warnings.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "Solvane: aviso do IES: " + choice.warnings[i]);
}

} // namespace
