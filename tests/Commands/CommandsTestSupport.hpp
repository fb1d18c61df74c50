#pragma once
// Shared set-up of the command tests: a fresh host with a private temporary folder, and readers of what the
// host's report window and the dialogs show.

#include "Support/TempEnv.hpp"
#include "dg/PanelState.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CommandsTest {

class HostTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    void TearDown() override { Host::Fixture::ResetHost(); }

    static void Answer(const std::string& json) {
        std::string error;
        ASSERT_TRUE(Host::Fixture::SetAnswers(json, error)) << error;
    }
    // Report lines carry the add-on's name first.
    static std::string WithoutPrefix(const std::string& text) {
        return text.rfind("Solvane: ", 0) == 0 ? text.substr(9) : text;
    }
    static std::vector<std::string> Alerts() {
        std::vector<std::string> alerts;
        for (const auto& line : Host::Fixture::ReportLines())
            if (line.alert)
                alerts.push_back(WithoutPrefix(line.text));
        return alerts;
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const auto& line : Host::Fixture::ReportLines())
            lines.push_back(WithoutPrefix(line.text));
        return lines;
    }
    static const Host::ItemState& ItemOf(const DG::Panel& panel, int item) {
        return panel.State().items.at(std::size_t(item - 1));
    }

    TestSupport::TempEnv temp;
};

} // namespace CommandsTest
