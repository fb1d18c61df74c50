#pragma once
// A fresh host with an empty project, special folder 6 and TMPDIR inside a folder of the test's own.

#include "Support/EnvironmentGuard.hpp"
#include "Support/TempEnv.hpp"

#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Kandelor::Testing {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Fixture::ResetHost();
        Host::Fixture::ResetLibrary();
        Host::Fixture::NewProject();
        Host::Fixture::SeedGuids(5);
        special = env.root / "dados";
        std::filesystem::create_directories(special);
        Host::Fixture::SetSpecialFolder6(special);
        // Where special folder 6 falls back to once a test forgets its own: a folder of this test, never the
        // user's data folder that every test process shares.
        environment.Set("SOLVANE_DATA_DIR", (env.root / "dados-do-usuario").c_str());
        liveHandles = Host::Fixture::LiveHandleCount();
    }
    void TearDown() override {
        EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveHandles) << "a memory handle leaked";
        Host::Fixture::ResetLibrary();
        Host::Fixture::ResetHost();
    }
    std::filesystem::path LibraryFolder() const { return special / "Solvane Library"; }
    std::vector<std::string> ReportTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : Host::Fixture::ReportLines())
            texts.push_back(line.text);
        return texts;
    }

    TestSupport::TempEnv env;
    TestSupport::EnvironmentGuard environment;
    std::filesystem::path special;
    std::size_t liveHandles = 0;
};

} // namespace Kandelor::Testing
