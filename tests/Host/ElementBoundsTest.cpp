#include "api/ElementBounds.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;

namespace {

class ElementBoundsTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
        Fixture::ElementSpec wall{.type = API_WallID, .storey = 1, .memo = {}};
        wall.fields["begX"] = 1.0;
        wall.fields["begY"] = 2.0;
        wall.fields["endX"] = 5.0;
        wall.fields["endY"] = 2.0;
        wall.fields["thickness"] = 0.2;
        wall.fields["height"] = 2.5;
        this->wall = Fixture::AddElement(wall);
    }
    API_Guid wall;
};

TEST_F(ElementBoundsTest, BoxesOfModelElements) {
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(wall, &box), NoError);
    EXPECT_NEAR(box.xMin, 1.0, 1e-12);
    EXPECT_NEAR(box.xMax, 5.0, 1e-12);
    EXPECT_NEAR(box.yMin, 1.9, 1e-12);
    EXPECT_NEAR(box.yMax, 2.1, 1e-12);
    EXPECT_NEAR(box.zMin, 3.0, 1e-12); // absolute z: on the upper storey
    EXPECT_NEAR(box.zMax, 5.5, 1e-12);
    API_Guid line = Fixture::AddElement({.type = API_LineID, .memo = {}});
    EXPECT_EQ(HostCalcElementBounds(line, &box), APIERR_NO3D);
    EXPECT_EQ(HostCalcElementBounds(GS::NewGuid(), &box), APIERR_BADID);
}

TEST_F(ElementBoundsTest, SectionHotspotsFollowTheViewMapping) {
    Fixture::ElementSpec marker{.type = API_ViewMarkerID, .memo = {}};
    marker.memo["markerData"]["line"] =
        Host::Value::Array{Host::Value::Array{0.0, 0.0}, Host::Value::Array{0.0, 10.0}}; // looking along +y
    API_Guid markerGuid = Fixture::AddElement(marker);
    std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A", markerGuid);
    API_Guid shown = Fixture::AddSectionElement(wall, section);

    std::vector<API_Coord> hotspots;
    ASSERT_EQ(HostGetElementHotspots(shown, &hotspots), NoError);
    ASSERT_EQ(hotspots.size(), 8u);
    double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
    for (const auto& h : hotspots) {
        xMin = std::min(xMin, h.x), xMax = std::max(xMax, h.x);
        yMin = std::min(yMin, h.y), yMax = std::max(yMax, h.y);
    }
    EXPECT_NEAR(xMin, 1.9, 1e-12); // projection on the line direction (0, 1)
    EXPECT_NEAR(xMax, 2.1, 1e-12);
    EXPECT_NEAR(yMin, 3.0, 1e-12);
    EXPECT_NEAR(yMax, 5.5, 1e-12);

    // A measured mapping that differs from the rule.
    for (auto& d : Host::TheProject().databases)
        if (d.id == section)
            d.drawingOffset = 100.0, d.drawingSign = -1.0;
    ASSERT_EQ(HostGetElementHotspots(shown, &hotspots), NoError);
    for (const auto& h : hotspots)
        EXPECT_TRUE(std::abs(h.x - 97.9) < 1e-9 || std::abs(h.x - 98.1) < 1e-9) << h.x;

    std::string error;
    ASSERT_TRUE(Fixture::LoadProjectJson(Fixture::ProjectJson(), error)) << error;
    ASSERT_EQ(HostGetElementHotspots(shown, &hotspots), NoError);
    EXPECT_NEAR(hotspots[0].x, 98.1, 1e-9);
}

TEST_F(ElementBoundsTest, InteriorElevationUsesItsOwnSegment) {
    Fixture::ElementSpec marker{.type = API_ViewMarkerID, .memo = {}};
    marker.memo["markerData"]["line"] = Host::Value::Array{Host::Value::Array{0.0, 0.0}, Host::Value::Array{1.0, 0.0},
                                                           Host::Value::Array{7.0, 0.0}, Host::Value::Array{7.0, 5.0}};
    API_Guid markerGuid = Fixture::AddElement(marker);
    std::int32_t south = Fixture::AddDatabase(APIWind_InteriorElevationID, "Elevação 1", markerGuid);
    std::int32_t east = Fixture::AddDatabase(APIWind_InteriorElevationID, "Elevação 2", markerGuid);
    auto& memo = Host::TheProject().model.elements.at(markerGuid).memo;
    Host::Value first = Host::Value::MakeObject(), second = Host::Value::MakeObject();
    first["database"] = south, first["points"] = 2;
    second["database"] = east, second["points"] = 2;
    memo["markerData"]["segments"] = Host::Value::Array{first, second};

    std::vector<API_Coord> hotspots;
    ASSERT_EQ(HostGetElementHotspots(Fixture::AddSectionElement(wall, east), &hotspots), NoError);
    for (const auto& h : hotspots)
        EXPECT_TRUE(std::abs(h.x - 1.9) < 1e-9 || std::abs(h.x - 2.1) < 1e-9) << h.x; // along (0, 1)
    ASSERT_EQ(HostGetElementHotspots(Fixture::AddSectionElement(wall, south), &hotspots), NoError);
    for (const auto& h : hotspots)
        EXPECT_TRUE(std::abs(h.x - 1.0) < 1e-9 || std::abs(h.x - 5.0) < 1e-9) << h.x; // along (1, 0)

    std::int32_t orphan = Fixture::AddDatabase(APIWind_SectionID, "Sem marcador");
    EXPECT_EQ(HostGetElementHotspots(Fixture::AddSectionElement(wall, orphan), &hotspots), APIERR_BADPARS);
}

} // namespace
