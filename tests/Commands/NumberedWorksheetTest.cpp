/*
 * Tests how numbered worksheet references are picked and how those worksheets are made.
 * FreeWorksheetReference returns the lowest free number after the prefix, with at least two
 * digits, or nothing when 01 to 999 are all taken. CreateNumberedWorksheet uses that reference to
 * add a 1:50 worksheet and make it current. When no number is left, it reports an error and an
 * alert.
 */
#include "Commands/NumberedWorksheet.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/CommandsTestSupport.hpp"

#include "api/Windows.hpp"

namespace K = Kandelor;

namespace {

using NumberedWorksheetTest = CommandsTest::HostTest;

TEST_F(NumberedWorksheetTest, FirstFreeNumberHasAtLeastTwoDigits) {
    struct Case {
        std::set<std::string> taken;
        std::optional<std::string> expected;
    } cases[] = {
        {{}, "UGR01"},
        {{"UGR01", "QDL02"}, "UGR02"},
        {{"UGR01", "UGR02", "ugr03"}, "UGR03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(K::Commands::FreeWorksheetReference("UGR", c.taken), c.expected);
    std::set<std::string> ninetyNine;
    for (int n = 1; n <= 99; ++n)
        ninetyNine.insert("QDL" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    // Once 01 to 99 are taken, the number goes on to three digits: QDL100.
    EXPECT_EQ(K::Commands::FreeWorksheetReference("QDL", ninetyNine), "QDL100");
    std::set<std::string> all = ninetyNine;
    for (int n = 100; n <= 999; ++n)
        all.insert("QDL" + std::to_string(n));
    // With every number from 01 to 999 taken, no reference is left.
    EXPECT_EQ(K::Commands::FreeWorksheetReference("QDL", all), std::nullopt);
}

TEST_F(NumberedWorksheetTest, EachCallCreatesAWorksheetAtOneToFiftyAndMakesItCurrent) {
    std::string first, second;
    ASSERT_EQ(K::Commands::CreateNumberedWorksheet("UGR", GS::UniString("Tabelas UGR"), first), NoError);
    ASSERT_EQ(K::Commands::CreateNumberedWorksheet("UGR", GS::UniString("Tabelas UGR"), second), NoError);
    EXPECT_EQ(first, "UGR01");
    EXPECT_EQ(second, "UGR02");
    API_WindowInfo current;
    ASSERT_EQ(HostGetCurrentWindow(&current), NoError);
    EXPECT_EQ(current.typeID, APIWind_WorksheetID);
    API_DatabaseDetails details;
    ASSERT_EQ(HostGetDatabaseInfo(&current, &details), NoError);
    EXPECT_EQ(K::Commands::Utf8FromUniString(details.ref), "UGR02");
    std::int32_t scale = 0;
    ASSERT_EQ(HostGetDrawingScale(&scale), NoError);
    EXPECT_EQ(scale, 50);
}

TEST_F(NumberedWorksheetTest, AllNumbersTakenIsRefusedWithAMessage) {
    // The worksheets are added straight through the host, so every number is taken before the
    // function under test runs.
    for (int n = 1; n <= 999; ++n) {
        API_DatabaseInfo database;
        database.typeID = APIWind_WorksheetID;
        std::string ref = "QDL" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        ASSERT_EQ(HostNewDatabase(&database, GS::UniString("x"), GS::UniString(ref.c_str())), NoError);
    }
    std::string reference = "antes";
    EXPECT_EQ(K::Commands::CreateNumberedWorksheet("QDL", GS::UniString("Quadro"), reference), APIERR_GENERAL);
    // The output reference is written only on success, so it keeps its earlier value.
    EXPECT_EQ(reference, "antes");
    std::vector<API_DatabaseInfo> worksheets;
    ASSERT_EQ(HostGetWorksheetDatabases(&worksheets), NoError);
    EXPECT_EQ(worksheets.size(), 999u);
    ASSERT_EQ(Alerts().size(), 1u);
    // The alert names the whole range it tried, from QDL01 to QDL999.
    EXPECT_NE(Alerts()[0].find("QDL01 a QDL999"), std::string::npos);
}

} // namespace
