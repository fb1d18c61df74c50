// Zones as the calculation reads them.

#include "SceneProject.hpp"

#include "AddOn/GuidText.hpp"
#include "Simulation/ProjectZones.hpp"

#include <gtest/gtest.h>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;

class ZonesTest : public ::testing::Test {
protected:
    // There are two storeys, at 0.0 and 3.0, so a zone on storey 1 has a floor level of 3.0 plus
    // its own offset.
    void SetUp() override {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
    }
};

TEST_F(ZonesTest, ReadsOutlineHolesLevelsAndNameFromNumber) {
    // The zone has an empty name, so its name is taken from the number "101". Storey 1 plus 0.15
    // gives a floor level of 3.15, and the second rectangle becomes the outline's hole.
    const API_Guid guid = AddZone("", {Rect(0, 0, 6, 4), Rect(2, 1, 3, 2)}, 2.7, 1, 0.15, "101");
    A::ProjectZone zone;
    ASSERT_TRUE(A::ReadZone(guid, zone));
    EXPECT_EQ(zone.name.ToCStr(GS::CC_UTF8), "101");
    EXPECT_EQ(zone.storey, 1);
    EXPECT_DOUBLE_EQ(zone.floorLevel, 3.15);
    EXPECT_DOUBLE_EQ(zone.height, 2.7);
    ASSERT_EQ(zone.outline.outer.size(), 4u);
    ASSERT_EQ(zone.outline.holes.size(), 1u);
    EXPECT_EQ(zone.outline.holes[0].size(), 4u);
    EXPECT_DOUBLE_EQ(zone.minX, 0);
    EXPECT_DOUBLE_EQ(zone.maxX, 6);
    EXPECT_DOUBLE_EQ(zone.maxY, 4);
}

TEST_F(ZonesTest, SelectionWinsAndSectionElementsStandForTheirZone) {
    const API_Guid a = AddZone("A", {Rect(0, 0, 3, 3)});
    const API_Guid b = AddZone("B", {Rect(3, 0, 6, 3)});
    const API_Guid c = AddZone("C", {Rect(6, 0, 9, 3)});
    const std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A");
    // The selection holds zone c and a section element standing for zone a. Zone b is not selected
    // and does not appear.
    Fixture::Select({c, Fixture::AddSectionElement(a, section)});
    std::vector<std::string> log;
    // Zones come back in selection order, c then a, and resolving the section element writes
    // nothing to the log.
    const auto zones = A::ZonesForCalculation(log);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_TRUE(zones[0].guid == c);
    EXPECT_TRUE(zones[1].guid == a);
    EXPECT_TRUE(log.empty());
    (void)b;
}

TEST_F(ZonesTest, WithoutSelectionTakesTheCurrentStoreyAndNamesUnreadableZones) {
    AddZone("A", {Rect(0, 0, 3, 3)});
    AddZone("B", {Rect(3, 0, 6, 3)});
    AddZone("Outro", {Rect(0, 0, 3, 3)}, 2.8, 1);
    Fixture::ElementSpec broken;
    broken.type = API_ZoneID;
    broken.fields["name"] = "sem poligono";
    // This zone has a name but no polygon, so it cannot be read.
    const API_Guid bad = Fixture::AddElement(broken);
    Fixture::SetCurrentStorey(0);
    std::vector<std::string> log;
    // Without a selection, the current storey's zones are taken. The log's count of 3 includes the
    // unreadable zone, while only 2 zones are returned.
    const auto zones = A::ZonesForCalculation(log);
    EXPECT_EQ(zones.size(), 2u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "nenhuma Zona selecionada: calculando todas as 3 do pavimento atual");
    EXPECT_EQ(log[1], "zona " + A::GuidToUtf8(bad) + " ignorada: poligono nao lido");
    EXPECT_EQ(A::ReadAllZones().size(), 3u);
}

} // namespace
