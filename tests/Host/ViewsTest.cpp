#include "api/Views.hpp"
#include "api/Fonts.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;

namespace {

class ViewsTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
    }
    static API_NavigatorItem Prototype(API_NavigatorItemTypeID type, API_WindowTypeID window, std::int16_t floor) {
        API_NavigatorItem item;
        item.mapId = API_ViewMapID;
        item.itemType = type;
        item.windowType = window;
        item.floorNum = floor;
        return item;
    }
};

TEST_F(ViewsTest, NewViewsAreFoundByKindWindowAndStorey) {
    API_NavigatorItem plan = Prototype(API_StoryNavItem, APIWind_FloorPlanID, 1);
    plan.name = "Luminotécnico Simulação - Superior";
    plan.customName = true;
    API_NavigatorView view;
    view.saveLaySet = true;
    view.layerCombination = "Solvane - Simulacao";
    view.saveDScale = true;
    view.drawingScale = 25;
    ASSERT_EQ(HostNewNavigatorView(&plan, view), NoError);
    EXPECT_FALSE(plan.guid.IsNull());
    API_NavigatorItem threeD = Prototype(API_PerspectiveNavItem, APIWind_3DModelID, 0);
    threeD.name = "Luminotécnico 3D";
    API_NavigatorView own;
    own.saveLaySet = true;
    own.layerStats.emplace();
    (*own.layerStats)[3] = {APILay_Hidden, 0};
    ASSERT_EQ(HostNewNavigatorView(&threeD, own), NoError);

    std::vector<API_NavigatorItem> found;
    ASSERT_EQ(HostSearchNavigatorItems(Prototype(API_StoryNavItem, APIWind_FloorPlanID, 1), &found), NoError);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name.ToCStr(), "Luminotécnico Simulação - Superior");
    ASSERT_EQ(HostSearchNavigatorItems(Prototype(API_StoryNavItem, APIWind_FloorPlanID, 0), &found), NoError);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(HostSearchNavigatorItems(Prototype(API_PerspectiveNavItem, APIWind_3DModelID, 0), &found), NoError);
    ASSERT_EQ(found.size(), 1u);

    API_NavigatorView read;
    ASSERT_EQ(HostGetNavigatorView(found[0], &read), NoError);
    ASSERT_TRUE(read.layerStats);
    EXPECT_EQ(read.layerStats->at(3).lFlags, APILay_Hidden);
    EXPECT_TRUE(read.layerCombination.empty());
    BMKillHandle(&read.otherHandle);
    HostFreeModelViewOptions(&read);
    EXPECT_EQ(Fixture::LiveHandleCount(), 0u);

    read.layerCombination = "Solvane - Projeto";
    read.layerStats.reset();
    ASSERT_EQ(HostChangeNavigatorView(found[0], read), NoError);
    std::string error;
    ASSERT_TRUE(Fixture::LoadProjectJson(Fixture::ProjectJson(), error)) << error;
    ASSERT_EQ(HostGetNavigatorView(found[0], &read), NoError);
    EXPECT_EQ(read.layerCombination, "Solvane - Projeto");
    EXPECT_FALSE(read.layerStats);
    BMKillHandle(&read.otherHandle);
    HostFreeModelViewOptions(&read);

    API_NavigatorItem badStorey = Prototype(API_StoryNavItem, APIWind_FloorPlanID, 7);
    badStorey.name = "x";
    EXPECT_EQ(HostNewNavigatorView(&badStorey, view), APIERR_BADPARS);
    API_NavigatorItem unknown;
    EXPECT_EQ(HostGetNavigatorView(unknown, &read), APIERR_BADID);
}

TEST_F(ViewsTest, FontsProjectionZoomAndShowAll) {
    API_FontIndex font = 0;
    EXPECT_EQ(HostSearchFont("Consolas", &font), APIERR_BADINDEX);
    ASSERT_EQ(HostSearchFont("Courier New", &font), NoError);
    EXPECT_EQ(font, 2);
    Host::TheProject().fonts = {"Arial"};
    EXPECT_EQ(HostSearchFont("Courier New", &font), APIERR_BADINDEX);

    bool perspective = false;
    ASSERT_EQ(HostGet3DProjection(&perspective), NoError);
    EXPECT_TRUE(perspective);
    Host::TheProject().perspective3D = false;
    std::string error;
    ASSERT_TRUE(Fixture::LoadProjectJson(Fixture::ProjectJson(), error)) << error;
    ASSERT_EQ(HostGet3DProjection(&perspective), NoError);
    EXPECT_FALSE(perspective);

    API_Guid text = Fixture::AddElement({.type = API_TextID, .memo = {}});
    EXPECT_EQ(HostZoomToElements({text}), NoError);
    EXPECT_EQ(HostZoomToElements({GS::NewGuid()}), APIERR_BADID);
    EXPECT_EQ(Host::TheSession().zooms.size(), 1u);
    EXPECT_EQ(HostShowAllIn3D(), NoError);
    EXPECT_EQ(Host::TheSession().showAllIn3DCalls, 1);
}

} // namespace
