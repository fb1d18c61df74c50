#include "AddOn/PreferenceStore.hpp"
#include "Support/EnvironmentGuard.hpp"
#include "Support/Files.hpp"
#include "Support/TempEnv.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace Archicad = Kandelor::Archicad;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Record(const std::string& tag, const Bytes& data, std::int32_t length) {
    Bytes out(tag.begin(), tag.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t((std::uint32_t(length) >> (8 * i)) & 0xFF));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
Bytes Record(const std::string& tag, const Bytes& data) {
    return Record(tag, data, std::int32_t(data.size()));
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PreferenceStoreTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    static Bytes Stored() { return Host::Fixture::StoredPreferences().bytes; }
    TestSupport::TempEnv temp; // report lines of failures also go to the log files
};

TEST_F(PreferenceStoreTest, EmptyBlockThenOneRecord) {
    EXPECT_TRUE(Archicad::ReadPreferenceRecord("KDENGN01").empty());
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDENGN01", Text("KandelorEngine 1\n")));
    EXPECT_EQ(Stored(), Record("KDENGN01", Text("KandelorEngine 1\n")));
    EXPECT_EQ(Host::Fixture::StoredPreferences().version, 2);
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDENGN01"), Text("KandelorEngine 1\n"));
    EXPECT_TRUE(Host::Fixture::ReportLines().empty());
}

TEST_F(PreferenceStoreTest, RecordsComeOutInTagOrderAndTwoWritesBothSurvive) {
    Host::Fixture::StorePreferences(2, Join({Record("KDENGN01", Text("e")), Record("KDCATR01", Text("/cat"))}));
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDSYMB01", Text("KDSYMBOLS 1")));
    EXPECT_EQ(Stored(), Join({Record("KDCATR01", Text("/cat")), Record("KDENGN01", Text("e")),
                              Record("KDSYMB01", Text("KDSYMBOLS 1"))}));
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDENGN01", Text("novo")));
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDENGN01"), Text("novo"));
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDSYMB01"), Text("KDSYMBOLS 1"));
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDCATR01"), Text("/cat"));
}

TEST_F(PreferenceStoreTest, EmptyRecordAndDuplicateTags) {
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDLRUN01", {}));
    EXPECT_EQ(Stored(), Record("KDLRUN01", {}));
    EXPECT_TRUE(Archicad::ReadPreferenceRecord("KDLRUN01").empty());

    Host::Fixture::StorePreferences(2, Join({Record("KDREFL01", Text("old")), Record("KDREFL01", Text("new"))}));
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDREFL01"), Text("new"));
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDENGN01", Text("e")));
    EXPECT_EQ(Stored(), Join({Record("KDENGN01", Text("e")), Record("KDREFL01", Text("new"))}));
}

TEST_F(PreferenceStoreTest, ParseStopsAtTheFirstDamagedRecord) {
    struct Case {
        const char* name;
        Bytes block;
        std::size_t records;
    } cases[] = {
        {"shorter than a header", Text("KDENGN01\x01"), 0},
        {"second record too long", Join({Record("KDCATR01", Text("a")), Record("KDENGN01", Text("bc"), 50)}), 1},
        {"negative length",
         Join({Record("KDCATR01", Text("a")), Record("KDENGN01", Text("bc"), -1), Record("KDSYMB01", Text("s"))}), 1},
        {"trailing bytes", Join({Record("KDCATR01", Text("a")), Text("xyz")}), 1},
        {"huge length", Join({Record("KDCATR01", Text("a"), 0x7FFFFFFF)}), 0},
    };
    for (const auto& c : cases) {
        auto records = Archicad::ParsePreferenceBlob(c.block);
        EXPECT_EQ(records.size(), c.records) << c.name;
        if (c.records == 1) {
            EXPECT_EQ(records.at("KDCATR01"), Text("a")) << c.name;
        }
    }
}

TEST_F(PreferenceStoreTest, WriteAfterDamageKeepsTheUnreadableRecords) {
    const Bytes damaged =
        Join({Record("KDCATR01", Text("a")), Record("KDENGN01", Text("bc"), -1), Record("KDSYMB01", Text("symbols"))});
    const Bytes tail(damaged.begin() + 13, damaged.end());
    Host::Fixture::StorePreferences(2, damaged);
    EXPECT_TRUE(Archicad::ReadPreferenceRecord("KDSYMB01").empty());
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDREFL01", Text("r")));
    EXPECT_EQ(Stored(), Join({Record("KDCATR01", Text("a")), Record("KDREFL01", Text("r")), tail}));
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDREFL01"), Text("r"));
    EXPECT_EQ(Archicad::ReadPreferenceRecord("KDCATR01"), Text("a"));

    const Bytes truncated = Join({Record("KDCATR01", Text("a")), Record("KDENGN01", Text("bc"), 50)});
    Host::Fixture::StorePreferences(2, truncated);
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDCATS01", Text("s")));
    EXPECT_EQ(Stored(), Join({Record("KDCATR01", Text("a")), Record("KDCATS01", Text("s")),
                              Bytes(truncated.begin() + 13, truncated.end())}));
}

TEST_F(PreferenceStoreTest, OtherVersionIsCopiedAsideOnceAndAFreshBlockWritten) {
    TestSupport::EnvironmentGuard env;
    env.Set("SOLVANE_DATA_DIR", (temp.root / "dados").c_str());
    std::filesystem::create_directories(temp.root / "dados");
    std::ofstream(temp.root / "dados" / "preferencias-Solvane-versao-1.bin") << "ocupado";
    const Bytes block = Record("KDENGN01", Text("v1"));
    Host::Fixture::StorePreferences(1, block);
    EXPECT_TRUE(Archicad::ReadPreferenceBlob().empty());
    EXPECT_TRUE(Archicad::ReadPreferenceRecord("KDENGN01").empty());
    ASSERT_TRUE(Archicad::WritePreferenceRecord("KDENGN01", Text("v2")))
        << (Host::Fixture::ReportLines().empty() ? "" : Host::Fixture::ReportLines()[0].text);
    EXPECT_TRUE(Archicad::WritePreferenceRecord("KDREFL01", Text("r")));
    EXPECT_EQ(Host::Fixture::StoredPreferences().version, 2);
    EXPECT_EQ(Stored(), Join({Record("KDENGN01", Text("v2")), Record("KDREFL01", Text("r"))}));
    // The old block, whole, in a file of its own that names it; the file already there is left alone.
    const auto copy = temp.root / "dados" / "preferencias-Solvane-versao-1-2.bin";
    EXPECT_EQ(Text(TestSupport::ReadFile(copy)), block);
    EXPECT_EQ(TestSupport::ReadFile(temp.root / "dados" / "preferencias-Solvane-versao-1.bin"), "ocupado");
    ASSERT_EQ(Host::Fixture::ReportLines().size(), 1u);
    EXPECT_NE(Host::Fixture::ReportLines()[0].text.find(copy.string()), std::string::npos);
}

TEST_F(PreferenceStoreTest, UnreadableBlockIsReportedOnceAndNeverLocksTheSettings) {
    Host::Fixture::StorePreferences(2, Record("KDENGN01", Text("e")));
    Host::Fixture::FailPreferenceRead(true);
    EXPECT_TRUE(Archicad::ReadPreferenceRecord("KDENGN01").empty());
    EXPECT_TRUE(Archicad::WritePreferenceRecord("KDREFL01", Text("r")));
    EXPECT_TRUE(Archicad::WritePreferenceRecord("KDREFL01", Text("s")));
    EXPECT_EQ(Stored(), Record("KDREFL01", Text("s")));
    EXPECT_EQ(Host::Fixture::ReportLines().size(), 1u);
    Host::Fixture::FailPreferenceRead(false);
}

TEST_F(PreferenceStoreTest, HostFailuresAreReturnedAndReportedOnce) {
    Host::Fixture::StorePreferences(2, Record("KDENGN01", Text("e")));
    Host::Fixture::FailPreferenceWrite(true);
    EXPECT_FALSE(Archicad::WritePreferenceRecord("KDREFL01", Text("r")));
    EXPECT_EQ(Stored(), Record("KDENGN01", Text("e")));
    EXPECT_EQ(Host::Fixture::ReportLines().size(), 1u);

    EXPECT_FALSE(Archicad::WritePreferenceRecord("SHORT", Text("r")));
    EXPECT_FALSE(Archicad::WritePreferenceRecord("TOOLONGTAG", Text("r")));
}

} // namespace
