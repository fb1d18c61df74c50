#include "Analysis/ZoneTaskStorage.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "api/Memory.hpp"
#include "api/ModuleData.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;

namespace {

class ZoneTaskStorageTest : public ::testing::Test {
protected:
    void SetUp() override { Host::Fixture::ResetHost(); }
    void TearDown() override { EXPECT_EQ(Host::Fixture::LiveHandleCount(), 0u); }

    static void Store(const std::string& text) {
        GSHandle h = BMAllocateHandle(GSSize(text.size()), ALLOCATE_CLEAR, 0);
        std::memcpy(*h, text.data(), text.size());
        ASSERT_EQ(HostStoreModuleData("KandelorZoneTasks", 1, 0x5757, h), NoError);
        BMKillHandle(&h);
    }

    static std::string Stored(const char* name = "KandelorZoneTasks") {
        API_ModulData data;
        if (HostGetModuleData(name, &data) != NoError) {
            return "<none>";
        }
        std::string text(*data.dataHdl, static_cast<std::size_t>(BMGetHandleSize(data.dataHdl)));
        EXPECT_EQ(data.dataVersion, 1);
        EXPECT_EQ(data.platformSign, 0x5757);
        BMKillHandle(&data.dataHdl);
        return text;
    }
};

TEST_F(ZoneTaskStorageTest, NothingStoredGivesAnEmptyMap) {
    ReferenceStandard standard = ReferenceStandard::Iso;
    std::vector<std::string> lines;
    EXPECT_TRUE(Archicad::LoadZoneTasks(&standard, &lines).empty());
    EXPECT_EQ(standard, ReferenceStandard::Nbr);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ZoneTaskStorageTest, RoundTripThroughTheProject) {
    ZoneTaskMap tasks;
    tasks["{0A}"] = MakeZoneTask("s22.2");
    tasks["{0B}"] = ZoneTask{"", 0, 0.7, -1};
    tasks["{0C}"] = ZoneTask{"s29.31", 5000.5, 0.66, 3};
    ASSERT_EQ(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Iso), NoError);
    EXPECT_EQ(Stored(), WriteZoneTasksText(tasks, ReferenceStandard::Iso));

    ReferenceStandard standard = ReferenceStandard::Nbr;
    const ZoneTaskMap back = Archicad::LoadZoneTasks(&standard);
    EXPECT_EQ(standard, ReferenceStandard::Iso);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.at("{0A}").requiredEm, 500);
    EXPECT_EQ(back.at("{0C}").requiredEm, 5000.5);
    EXPECT_EQ(back.at("{0C}").requiredU0, 0.66);
    EXPECT_EQ(back.at("{0C}").screenClass, 3);
    EXPECT_EQ(back.at("{0B}").activity, "");

    // The project file keeps the block.
    const std::string json = Host::Fixture::ProjectJson();
    std::string error;
    ASSERT_TRUE(Host::Fixture::LoadProjectJson(json, error)) << error;
    EXPECT_EQ(Archicad::LoadZoneTasks(nullptr).size(), 3u);
}

TEST_F(ZoneTaskStorageTest, FirstVersionTextIsReadAndRewrittenAsSecond) {
    Store("KandelorZoneTasks 1\n{Z}\tescritorio\t450\t0.65\n");
    ReferenceStandard standard = ReferenceStandard::Iso;
    ZoneTaskMap tasks = Archicad::LoadZoneTasks(&standard);
    EXPECT_EQ(standard, ReferenceStandard::Nbr);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks["{Z}"].activity, "s22.2");
    ASSERT_EQ(Archicad::SaveZoneTasks(tasks, standard), NoError);
    EXPECT_EQ(Stored(), "KandelorZoneTasks 2\nnorma\tnbr\n{Z}\ts22.2\t450\t0.65\t-1\n");
}

TEST_F(ZoneTaskStorageTest, BadLinesAreSkippedAndReported) {
    Store("KandelorZoneTasks 2\nnorma\tnbr\n{A}\ts1.1\t100\t0,7\n{B}\ts1.2\t200\t0.7\t1\n");
    std::vector<std::string> lines;
    const ZoneTaskMap tasks = Archicad::LoadZoneTasks(nullptr, &lines);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks.count("{B}"), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "atividades das Zonas: linha 3 ignorada (U0 ilegivel)");
    EXPECT_EQ(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Nbr), NoError) << "a readable block is replaced";
}

TEST_F(ZoneTaskStorageTest, UnreadableBlockIsKeptAsideAndAFreshOneWritten) {
    const std::string future = "KandelorZoneTasks 3\nnorma\tnbr\n{A}\ts1.1\t100\t0.7\t0\textra\n";
    Store(future);
    std::vector<std::string> lines;
    ReferenceStandard standard = ReferenceStandard::Iso;
    EXPECT_TRUE(Archicad::LoadZoneTasks(&standard, &lines).empty());
    EXPECT_EQ(standard, ReferenceStandard::Nbr);
    ASSERT_EQ(lines.size(), 1u);
    ZoneTaskMap tasks;
    tasks["{A}"] = MakeZoneTask("s1.1");
    lines.clear();
    ASSERT_EQ(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Nbr, &lines), NoError);
    EXPECT_EQ(Stored(), WriteZoneTasksText(tasks, ReferenceStandard::Nbr));
    EXPECT_EQ(Stored(Archicad::kZoneTasksKeptModuleName), future);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(Archicad::kZoneTasksKeptModuleName), std::string::npos);
    // Saved again: nothing more to keep, nothing more to say.
    lines.clear();
    ASSERT_EQ(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Iso, &lines), NoError);
    EXPECT_TRUE(lines.empty());

    // A second unreadable block never replaces the one kept before.
    const std::string other = "KandelorZoneTasks 9\n";
    Store(other);
    ASSERT_EQ(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Nbr, &lines), NoError);
    EXPECT_EQ(Stored(Archicad::kZoneTasksKeptModuleName), future);
    EXPECT_EQ(Stored("KandelorZoneTasksIlegiveis2"), other);
}

TEST_F(ZoneTaskStorageTest, BlockTheHostCannotHandOverIsNeverOverwritten) {
    const std::string kept = "KandelorZoneTasks 2\nnorma\tiso\n{A}\ts1.1\t100\t0.7\t0\n{B}\ts22.2\t500\t0.7\t-1\n";
    Store(kept);
    Host::Fixture::SwitchOff("HostGetModuleData");
    std::vector<std::string> lines;
    EXPECT_TRUE(Archicad::LoadZoneTasks(nullptr, &lines).empty());
    EXPECT_EQ(lines.size(), 1u) << "the caller is told the stored tasks are kept";
    ZoneTaskMap tasks;
    tasks["{A}"] = MakeZoneTask("s1.2");
    EXPECT_NE(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Nbr), NoError);
    Host::Fixture::SwitchOff("HostGetModuleData", false);
    EXPECT_EQ(Stored(), kept) << "the tasks of the other Zones survive";
}

TEST_F(ZoneTaskStorageTest, FailuresAreReturned) {
    ZoneTaskMap tasks;
    tasks["{A}"] = MakeZoneTask("s1.1");
    Host::Fixture::FailAllocationAfter(0);
    EXPECT_EQ(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Nbr), APIERR_MEMFULL);
    Host::Fixture::FailAllocationAfter(-1);
    EXPECT_EQ(Stored(), "<none>");

    Host::Fixture::SwitchOff("HostStoreModuleData");
    EXPECT_NE(Archicad::SaveZoneTasks(tasks, ReferenceStandard::Nbr), NoError);
    Host::Fixture::SwitchOff("HostStoreModuleData", false);
    Host::Fixture::SwitchOff("HostGetModuleData");
    EXPECT_TRUE(Archicad::LoadZoneTasks(nullptr).empty());
    Host::Fixture::SwitchOff("HostGetModuleData", false);
}

} // namespace
