#include "api/Progress.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;

namespace {

class ProgressWindowTest : public testing::Test {
protected:
    void SetUp() override { Fixture::ResetHost(); }
};

TEST_F(ProgressWindowTest, RecordsPhasesAndValuesAndANewPhaseForARepeatedText) {
    ASSERT_EQ(HostOpenProcessWindow("Solvane: cálculo de iluminação", 4), NoError);
    HostSetProcessPhase("Preparando a cena (luminárias e geometria)", 100, true);
    HostSetProcessValue(10);
    HostSetProcessValue(100);
    HostSetProcessPhase("Pontos de cálculo (12)", 100, true);
    HostSetProcessPhase("Pontos de cálculo (12)", 100, true);
    EXPECT_EQ(HostIsProcessCanceled(), NoError);
    ASSERT_EQ(HostCloseProcessWindow(), NoError);
    const auto& runs = Fixture::Progress().runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].title, "Solvane: cálculo de iluminação");
    EXPECT_EQ(runs[0].phaseCount, 4);
    ASSERT_EQ(runs[0].phases.size(), 3u);
    EXPECT_EQ(runs[0].phases[0].values, (std::vector<std::int32_t>{10, 100}));
    EXPECT_TRUE(runs[0].closed);
    EXPECT_FALSE(runs[0].cancelled);
    EXPECT_EQ(HostSetProcessValue(5), APIERR_GENERAL); // no window open
    EXPECT_EQ(HostCloseProcessWindow(), APIERR_GENERAL);
}

TEST_F(ProgressWindowTest, ScriptedCancelStaysUntilTheWindowCloses) {
    Fixture::CancelProgressAtPhase(2);
    HostOpenProcessWindow("t", 3);
    HostSetProcessPhase("a", 100, true);
    EXPECT_EQ(HostIsProcessCanceled(), NoError);
    HostSetProcessPhase("b", 100, true);
    EXPECT_EQ(HostIsProcessCanceled(), APIERR_CANCEL);
    EXPECT_EQ(HostIsProcessCanceled(), APIERR_CANCEL);
    HostCloseProcessWindow();
    EXPECT_TRUE(Fixture::Progress().runs[0].cancelled);

    Fixture::CancelProgressAtPhase(0);
    Fixture::CancelProgressAfterValues(3);
    HostOpenProcessWindow("t", 1);
    HostSetProcessPhase("a", 100, true);
    HostSetProcessValue(1);
    HostSetProcessValue(2);
    EXPECT_EQ(HostIsProcessCanceled(), NoError);
    HostSetProcessValue(3);
    EXPECT_EQ(HostIsProcessCanceled(), APIERR_CANCEL);
    HostCloseProcessWindow();
    EXPECT_EQ(HostIsProcessCanceled(), NoError); // nothing to cancel with the window closed
}

TEST_F(ProgressWindowTest, UserInterruptCancelsTheOpenWindow) {
    HostOpenProcessWindow("t", 1);
    EXPECT_EQ(Host::ProgressOpen, 1);
    Host::UserInterrupt = 1;
    EXPECT_EQ(HostIsProcessCanceled(), APIERR_CANCEL);
    HostCloseProcessWindow();
    EXPECT_EQ(Host::ProgressOpen, 0);
    EXPECT_EQ(Host::UserInterrupt, 0);
}

} // namespace
