// The bundled sample project stays loadable and keeps what later calculations rely on.

#include "api/ElementBounds.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "project/ProjectFile.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

TEST(SampleProject, OpensWithZonesLampsAndARoom) {
    Host::Fixture::ResetHost();
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Open(SOLVANE_SOURCE_DIR "/samples/projeto-exemplo.json", error)) << error;
    std::vector<API_Guid> zones, lamps, walls, slabs;
    ASSERT_EQ(HostGetElementList(API_ZoneID, &zones, APIFilt_OnActFloor), NoError);
    ASSERT_EQ(HostGetElementList(API_LampID, &lamps), NoError);
    ASSERT_EQ(HostGetElementList(API_WallID, &walls), NoError);
    ASSERT_EQ(HostGetElementList(API_SlabID, &slabs), NoError);
    EXPECT_EQ(zones.size(), 2u);
    EXPECT_EQ(lamps.size(), 6u);
    EXPECT_EQ(walls.size(), 5u);
    EXPECT_EQ(slabs.size(), 2u);
    for (const auto& guid : lamps) {
        API_Element e;
        e.header.guid = guid;
        ASSERT_EQ(HostGetElement(&e), NoError);
        EXPECT_TRUE(ElementFields::GetObject(e).lightOn);
    }
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(zones[0], &box), NoError);
    EXPECT_NEAR(box.xMax - box.xMin, 6.0, 1e-9);
    EXPECT_NEAR(box.zMax, 2.8, 1e-9);
    for (const auto& guid : walls)
        EXPECT_EQ(HostCalcElementBounds(guid, &box), NoError);
}
