#include "api/Report.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace {

class ReportWindowTest : public testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
};

TEST_F(ReportWindowTest, FormatsLikePrintfAndKeepsAlertFlags) {
    HostWriteReport("Solvane: 100%% pronto", false);
    HostWriteReport("Solvane: a peça \"%s\" falhou (erro %d).", true, "Spot ø80", -2130313215);
    HostWriteReport(GS::UniString("Solvane: %s", GS::CC_Default), false, GS::UniString("Iluminação"));
    const auto& lines = Host::Fixture::ReportLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Solvane: 100% pronto");
    EXPECT_FALSE(lines[0].alert);
    EXPECT_EQ(lines[1].text, "Solvane: a peça \"Spot ø80\" falhou (erro -2130313215).");
    EXPECT_TRUE(lines[1].alert);
    EXPECT_EQ(lines[2].text, "Solvane: Iluminação");
    for (const auto& line : lines)
        EXPECT_TRUE(line.fault.empty()) << line.text;
}

TEST_F(ReportWindowTest, UnescapedDirectivesAreRecordedAsFaults) {
    struct Case {
        const char* format;
        const char* shown;
    } cases[] = {
        {"50% feito", "50% feito"}, // unknown directive "% "
        {"valor %d", "valor %d"},   // no argument
        {"fim %", "fim %"},         // lone '%' at the end
        {"taxa %f", "taxa %f"},     // a directive the host does not take
    };
    for (const auto& c : cases) {
        Host::Fixture::ClearReport();
        HostWriteReport(c.format, false);
        ASSERT_EQ(Host::Fixture::ReportLines().size(), 1u);
        EXPECT_EQ(Host::Fixture::ReportLines()[0].text, c.shown) << c.format;
        EXPECT_FALSE(Host::Fixture::ReportLines()[0].fault.empty()) << c.format;
    }
}

TEST_F(ReportWindowTest, CountsShowRequests) {
    HostShowSessionReport();
    HostShowSessionReport();
    EXPECT_EQ(Host::Fixture::ReportShownCount(), 2);
}

} // namespace
