// The active Section or Interior Elevation: its line, view side, depth and the drawing mapping checked against
// the section elements the host shows in it.

#include "SceneProject.hpp"

#include "Simulation/ActiveSection.hpp"

#include "api/ElementBounds.hpp"
#include "api/ElementFields.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;

// The fixture builds one storey with three box objects near y = 2, a wall along y = 4 and a box at
// y = 9. A cut along y = 0 with depth 5 holds the first four and leaves out the last, so a section
// lists four elements.
class ActiveSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        // The three boxes are kept so that a test can erase one from the model and watch its
        // section element go away.
        objects = {AddBoxObject(1.0, 2.0, 0.8), AddBoxObject(4.0, 2.2, 1.2), AddBoxObject(7.5, 1.8, 0.0)};
        AddWall(0, 4, 9, 4);         // parallel to the cut, behind it
        AddBoxObject(4.0, 9.0, 0.0); // beyond the depth
    }

    // Every section element's hotspot centre, mapped back by the view, lands on its model element's box centre.
    void ExpectHotspotsOnModel(const A::ActiveSectionView& view, std::int32_t database) {
        // Section elements are listed for the current window, so the view's database must be made
        // current before listing.
        Fixture::SetCurrentWindow(Database(database).type, database);
        std::vector<API_Guid> guids;
        ASSERT_EQ(HostGetElementList(API_SectElemID, &guids), NoError);
        ASSERT_FALSE(guids.empty());
        for (const API_Guid& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            ASSERT_EQ(HostGetElement(&element), NoError);
            std::vector<API_Coord> hotspots;
            ASSERT_EQ(HostGetElementHotspots(guid, &hotspots), NoError);
            double minX = 1e9, maxX = -1e9;
            for (const API_Coord& c : hotspots)
                minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
            API_Box3D box;
            // parentGuid links the section element to the model element whose bounds give the
            // expected position.
            ASSERT_EQ(HostCalcElementBounds(ElementFields::GetSectElem(element).parentGuid, &box), NoError);
            const double projection = (box.xMin + box.xMax) / 2 * view.ux + (box.yMin + box.yMax) / 2 * view.uy;
            EXPECT_NEAR(view.drawingOffset + view.drawingSign * projection, (minX + maxX) / 2, 1e-9);
        }
    }

    std::vector<API_Guid> objects;
    std::vector<std::string> log;
};

// No section window has been made current after SetUp, so reading fails and logs a single line.
TEST_F(ActiveSectionTest, TheFloorPlanIsNoSection) {
    A::ActiveSectionView view;
    EXPECT_FALSE(A::ReadActiveSectionLine(view, log));
    EXPECT_EQ(log, std::vector<std::string>{"a janela ativa nao e um Corte, Elevacao ou Elevacao Interior"});
}

// Only the first segment (0,0)–(9,0) of the three-point line is used, so the length is 9. The
// depth point (4,5) lies 5 away on the +y side, which gives normal (0,1) and depth 5. The three
// boxes inside the depth confirm the rule mapping.
TEST_F(ActiveSectionTest, SectionGivesLineViewSideDepthAndTheRuleConfirmed) {
    const std::int32_t id = AddView(APIWind_SectionID, "Corte <A-1>  A ",
                                    Array({Point(0, 0), Point(9, 0), Point(9, 5)}), Array({Point(4, 5)}));
    Fixture::SetCurrentWindow(APIWind_SectionID, id);
    A::ActiveSectionView view;
    ASSERT_TRUE(A::ReadActiveSectionLine(view, log));
    EXPECT_EQ(view.name, "Corte A");
    EXPECT_DOUBLE_EQ(view.length, 9);
    EXPECT_DOUBLE_EQ(view.nx, 0);
    EXPECT_DOUBLE_EQ(view.ny, 1);
    EXPECT_DOUBLE_EQ(view.depth, 5);
    EXPECT_DOUBLE_EQ(view.drawingSign, 1);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "corte com mais de um segmento: so o primeiro e usado",
                       "corte: coordenadas confirmadas por 3 objeto(s) (x = projecao na linha, y = Z)"}));
    EXPECT_EQ(Host::TheProject().currentWindow.index, id); // left as it was found
    ExpectHotspotsOnModel(view, id);
}

// The database's drawing mapping is set away from the rule. Reading measures the offset and sign
// from the three objects and takes the measured mapping, whether it runs forwards or backwards.
TEST_F(ActiveSectionTest, MeasuredMappingReplacesTheRuleInBothDirections) {
    struct Case {
        double offset, sign;
        const char* line;
    } cases[] = {
        {10.0, -1.0,
         "corte: coordenadas MEDIDAS diferentes da regra - usando desenho x = 10.000 + -1 * projecao (3 objetos)"},
        {2.5, 1.0,
         "corte: coordenadas MEDIDAS diferentes da regra - usando desenho x = 2.500 + 1 * projecao (3 objetos)"},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::int32_t id =
            AddView(APIWind_SectionID, "Corte B", Array({Point(0, 0), Point(9, 0)}), Array({Point(4, 5)}));
        Database(id).drawingOffset = c.offset;
        Database(id).drawingSign = c.sign;
        Fixture::SetCurrentWindow(APIWind_SectionID, id);
        A::ActiveSectionView view;
        ASSERT_TRUE(A::ReadActiveSectionLine(view, log));
        EXPECT_DOUBLE_EQ(view.drawingSign, c.sign);
        EXPECT_NEAR(view.drawingOffset, c.offset, 1e-9);
        ASSERT_GE(log.size(), 1u);
        EXPECT_EQ(log[0], c.line);
        // The depth point lies to the left of the line: with a drawing running backwards the two disagree.
        EXPECT_EQ(log.size(), c.sign < 0 ? 2u : 1u);
        ExpectHotspotsOnModel(view, id);
    }
}

// The line runs from (9,4.5) to (0,4.5), and the depth point (4,0) lies 4.5 away towards -y. The
// narrow cut spans only x 0.5..1.5 with depth 2.1, so at most the box at x = 1 can fall inside.
// The reader counts that as too few to confirm the mapping, so it keeps the rule.
TEST_F(ActiveSectionTest, ViewLookingTheOtherWayAndTooFewObjects) {
    const std::int32_t id =
        AddView(APIWind_ElevationID, "Elevacao", Array({Point(9, 4.5), Point(0, 4.5)}), Array({Point(4, 0)}));
    Fixture::SetCurrentWindow(APIWind_ElevationID, id);
    A::ActiveSectionView view;
    ASSERT_TRUE(A::ReadActiveSectionLine(view, log));
    // The line runs towards -x and the depth point lies on its left: the view looks towards -y.
    EXPECT_DOUBLE_EQ(view.ux, -1);
    EXPECT_DOUBLE_EQ(view.nx, 0);
    EXPECT_DOUBLE_EQ(view.ny, -1);
    EXPECT_DOUBLE_EQ(view.depth, 4.5);
    ExpectHotspotsOnModel(view, id);

    log.clear();
    const std::int32_t narrow =
        AddView(APIWind_SectionID, "Estreito", Array({Point(0.5, 0), Point(1.5, 0)}), Array({Point(1, 2.1)}));
    Fixture::SetCurrentWindow(APIWind_SectionID, narrow);
    A::ActiveSectionView second;
    ASSERT_TRUE(A::ReadActiveSectionLine(second, log));
    EXPECT_EQ(log.front(), "corte: sem objetos suficientes para conferir as coordenadas; usada a regra x = projecao "
                           "na linha, y = Z");
}

// One marker carries a four-point line: segment (0,3)–(9,3) for the first database and (9,3)–(9,0)
// for the second, two points each. The second window therefore reads segment index 1. The depth
// point (8.5,1.5) lies 0.5 west of x = 9, which gives nx = -1 and depth 0.5.
TEST_F(ActiveSectionTest, InteriorElevationReadsItsOwnSegment) {
    Value segments = Value::MakeArray();
    const std::int32_t first = AddView(APIWind_InteriorElevationID, "Sala - 1", Array({}), Array({}));
    // Both windows share one marker: reuse the first database's marker for the second segment.
    const API_Guid marker = Database(first).linkedElement;
    const std::int32_t second = Fixture::AddDatabase(APIWind_InteriorElevationID, "Sala - 2", marker);
    Value a = Value::MakeObject(), b = Value::MakeObject();
    a["database"] = first, a["points"] = 2;
    b["database"] = second, b["points"] = 2;
    Value& data = Host::FindElement(marker)->memo["markerData"];
    data["line"] = Array({Point(0, 3), Point(9, 3), Point(9, 3), Point(9, 0)});
    data["depth"] = Array({Point(4.5, 0.5), Point(8.5, 1.5)});
    data["segments"] = Array({a, b});
    Fixture::SetCurrentWindow(APIWind_InteriorElevationID, second);
    A::ActiveSectionView view;
    ASSERT_TRUE(A::ReadActiveSectionLine(view, log));
    EXPECT_TRUE(view.isInteriorElevation);
    EXPECT_EQ(view.segmentIndex, 1);
    EXPECT_DOUBLE_EQ(view.x1, 9);
    EXPECT_DOUBLE_EQ(view.y2, 0);
    EXPECT_DOUBLE_EQ(view.nx, -1); // towards the nearest depth point (8.5, 1.5)
    EXPECT_DOUBLE_EQ(view.depth, 0.5);
    EXPECT_EQ(log.front(), "Elevacao Interior: segmento 2 de 2, 4 ponto(s) de linha, 2 de profundidade");
}

// The section's element list follows the model. The same call returns the same GUIDs, and erasing
// a model element removes its section element on the next call.
TEST_F(ActiveSectionTest, SectionElementsFollowTheModel) {
    const std::int32_t id =
        AddView(APIWind_SectionID, "Corte C", Array({Point(0, 0), Point(9, 0)}), Array({Point(4, 5)}));
    Fixture::SetCurrentWindow(APIWind_SectionID, id);
    std::vector<API_Guid> guids;
    ASSERT_EQ(HostGetElementList(API_SectElemID, &guids), NoError);
    EXPECT_EQ(guids.size(), 4u); // three objects and the wall; the object at y = 9 lies beyond the depth
    std::vector<API_Guid> again;
    HostGetElementList(API_SectElemID, &again);
    EXPECT_EQ(again, guids); // stable GUIDs
    Host::TheProject().model.elements.erase(objects[0]);
    HostGetElementList(API_SectElemID, &again);
    EXPECT_EQ(again.size(), 3u);
}

} // namespace
