#include "api/Preferences.hpp"
#include "Support/TempEnv.hpp"
#include "project/PreferenceKeeper.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class HostPreferencesTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    void TearDown() override { Host::Fixture::ResetHost(); }
};

std::vector<std::uint8_t> ReadBack(std::int32_t& version) {
    std::int32_t size = -1;
    EXPECT_EQ(HostGetPreferences(&version, &size, nullptr), NoError);
    std::vector<std::uint8_t> buffer(std::size_t(std::max(size, 0)));
    if (size > 0) {
        EXPECT_EQ(HostGetPreferences(&version, &size, buffer.data()), NoError);
    }
    return buffer;
}

TEST_F(HostPreferencesTest, NothingStoredReadsAsSizeZero) {
    std::int32_t version = 7, size = 7;
    EXPECT_EQ(HostGetPreferences(&version, &size, nullptr), NoError);
    EXPECT_EQ(size, 0);
}

TEST_F(HostPreferencesTest, KeepsVersionAndBytesInMemory) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 0, 255};
    ASSERT_EQ(HostSetPreferences(2, std::int32_t(bytes.size()), bytes.data()), NoError);
    std::int32_t version = 0;
    EXPECT_EQ(ReadBack(version), bytes);
    EXPECT_EQ(version, 2);
}

TEST_F(HostPreferencesTest, SurvivesARestartInItsFileAndRefusesADamagedFile) {
    TestSupport::TempEnv temp;
    auto file = temp.root / "config" / "prefs.bin";
    Host::ThePreferenceKeeper().file = file;
    const std::vector<std::uint8_t> bytes{'K', 'D', 'E', 'N', 'G', 'N', '0', '1', 0, 0, 0, 0};
    ASSERT_EQ(HostSetPreferences(2, std::int32_t(bytes.size()), bytes.data()), NoError);

    Host::Fixture::ResetHost(); // a new run
    Host::ThePreferenceKeeper().file = file;
    std::int32_t version = 0;
    EXPECT_EQ(ReadBack(version), bytes);
    EXPECT_EQ(version, 2);

    std::ofstream(file, std::ios::binary | std::ios::trunc) << "garbage";
    std::int32_t size = 0;
    EXPECT_EQ(HostGetPreferences(&version, &size, nullptr), APIERR_GENERAL);

    // A write over the damaged file keeps it aside, beside the settings, under a name of its own.
    std::ofstream(file.string() + ".danificado", std::ios::binary) << "older";
    ASSERT_EQ(HostSetPreferences(2, std::int32_t(bytes.size()), bytes.data()), NoError);
    EXPECT_EQ(ReadBack(version), bytes);
    std::ifstream aside(file.string() + ".danificado-2", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "garbage");
}

TEST_F(HostPreferencesTest, SwitchesMakeReadsAndWritesFail) {
    Host::Fixture::FailPreferenceRead(true);
    std::int32_t version = 0, size = 0;
    EXPECT_EQ(HostGetPreferences(&version, &size, nullptr), APIERR_GENERAL);
    Host::Fixture::FailPreferenceWrite(true);
    std::uint8_t byte = 1;
    EXPECT_EQ(HostSetPreferences(2, 1, &byte), APIERR_GENERAL);
    EXPECT_FALSE(Host::Fixture::StoredPreferences().stored);
    EXPECT_EQ(HostSetPreferences(2, -1, &byte), APIERR_BADPARS);
}

} // namespace
