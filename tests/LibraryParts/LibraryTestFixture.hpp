#pragma once
// A fresh host with an empty project, special folder 6 and TMPDIR inside a folder of the test's own.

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
    std::filesystem::path special;
    std::size_t liveHandles = 0;
};

} // namespace Kandelor::Testing
