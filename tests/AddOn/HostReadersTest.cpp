#include "AddOn/HostReaders.hpp"
#include "AddOn/AddOnMain.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

namespace Archicad = Kandelor::Archicad;
namespace Fixture = Host::Fixture;

namespace {

class HostReadersTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(-1, -3.5, "Garagem");
        Fixture::AddStorey(0, 0.0, "");
        Fixture::AddStorey(1, 3.2, "Superior");
    }
};

TEST_F(HostReadersTest, StoreyElevationsAndNames) {
    struct Case {
        std::int16_t index;
        double elevation;
        const char* name;
    } cases[] = {{-1, -3.5, "Garagem"},
                 {0, 0.0, "Pavimento 0"},
                 {1, 3.2, "Superior"},
                 {7, 0.0, "Pavimento 7"},
                 {-9, 0.0, "Pavimento -9"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Archicad::StoreyElevation(c.index), c.elevation) << c.index;
        EXPECT_EQ(Archicad::StoreyName(c.index).ToCStr(GS::CC_UTF8), c.name) << c.index;
    }
    double e = 99;
    EXPECT_FALSE(Archicad::FindStoreyElevation(7, e));
    Fixture::SwitchOff("HostGetStoreySettings");
    EXPECT_EQ(Archicad::StoreyElevation(1), 0.0);
    EXPECT_EQ(Archicad::StoreyName(1).ToCStr(GS::CC_UTF8), "Pavimento 1");
}

TEST_F(HostReadersTest, SelectionListsModelElementsForSectionElementsInOrder) {
    API_Guid wall = Fixture::AddElement({.type = API_WallID, .memo = {}});
    API_Guid lamp = Fixture::AddElement({.type = API_LampID, .memo = {}});
    std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A");
    API_Guid wallInSection = Fixture::AddSectionElement(wall, section);
    API_Guid wallAgain = Fixture::AddSectionElement(wall, section);
    Fixture::Select({lamp, wallInSection, GS::NewGuid(), wallAgain});
    EXPECT_EQ(Archicad::SelectedElementGuids(), (std::vector<API_Guid>{lamp, wall, wall}));
    EXPECT_EQ(Fixture::LiveHandleCount(), 0u); // the marquee handle was released
    Fixture::SwitchOff("HostGetSelection");
    EXPECT_TRUE(Archicad::SelectedElementGuids().empty());
}

TEST_F(HostReadersTest, FloorPlanGuardReturnsToTheWindowItFound) {
    std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A");
    Fixture::SetCurrentWindow(APIWind_SectionID, section);
    {
        Kandelor::Commands::FloorPlanGuard guard;
        EXPECT_TRUE(guard.Switched());
        EXPECT_EQ(Host::TheProject().currentWindow.typeID, APIWind_FloorPlanID);
    }
    EXPECT_EQ(Host::TheProject().currentWindow.typeID, APIWind_SectionID);
    EXPECT_EQ(Host::TheProject().currentWindow.index, section);

    Fixture::SetCurrentWindow(APIWind_FloorPlanID);
    {
        Kandelor::Commands::FloorPlanGuard guard;
        EXPECT_TRUE(guard.Switched()); // switches also when already there
        Fixture::SetCurrentWindow(APIWind_SectionID, section);
    }
    EXPECT_EQ(Host::TheProject().currentWindow.typeID, APIWind_SectionID); // not switched back to the plan

    Fixture::SwitchOff("HostGetCurrentWindow");
    {
        Kandelor::Commands::FloorPlanGuard guard;
        EXPECT_FALSE(guard.Switched());
    }
    EXPECT_EQ(Host::TheProject().currentWindow.typeID, APIWind_SectionID);
    Fixture::SwitchOff("HostGetCurrentWindow", false);
    Fixture::SwitchOff("HostChangeWindow");
    {
        Kandelor::Commands::FloorPlanGuard guard;
        EXPECT_FALSE(guard.Switched());
    }
}

TEST_F(HostReadersTest, AddOnFolderIsTheModulesParent) {
    EXPECT_TRUE(Archicad::GetAddOnFolder().empty());
    Fixture::SetAddOnModuleFile("/opt/solvane/Solvane.so");
    EXPECT_EQ(Archicad::GetAddOnFolder(), std::filesystem::path("/opt/solvane"));
}

TEST_F(HostReadersTest, DarkHeaderIconGoesOnTheLastItem) {
    DG::Panel noItems(HostGetOwnResourceModule(), 30000);
    for (bool dark : {false, true}) {
        Fixture::SetDarkMode(dark);
        Kandelor::ApplyDarkModeHeaderIcon(noItems); // nothing to change, in either mode
        EXPECT_EQ(noItems.GetItemCount(), 0);
    }
    DG::Palette toolbar(HostGetOwnResourceModule(), 32750, GS::NewGuid());
    Fixture::SetDarkMode(false);
    Kandelor::ApplyDarkModeHeaderIcon(toolbar);
    EXPECT_EQ(toolbar.State().Item(23)->icon, 10019);
    Fixture::SetDarkMode(true);
    Kandelor::ApplyDarkModeHeaderIcon(toolbar);
    EXPECT_EQ(toolbar.State().Item(23)->icon, 10203);
}

} // namespace
