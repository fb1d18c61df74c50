#include "api/DrawingFields.hpp"
#include "api/Fonts.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"
#include "testing/DrawingFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;

namespace {

class DrawingElementsTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
    }
    template <class Body> static GSErrCode Step(Body body) { return HostCallUndoableCommand("passo", body); }
};

// Every drawing type: typed fields and memo parts survive creation in a worksheet and a save and reload of the
// project, and the element lands in the worksheet's store only.
TEST_F(DrawingElementsTest, TypedFieldsAndMemosSurviveTheProjectFile) {
    API_AttributeIndex layer = Fixture::AddLayer("Desenho");
    API_DatabaseInfo sheet{APIWind_WorksheetID, 0, {}};
    ASSERT_EQ(HostNewDatabase(&sheet, GS::UniString("Folha", GS::CC_UTF8), GS::UniString("F01", GS::CC_UTF8)), NoError);
    ASSERT_EQ(HostChangeWindow(&sheet), NoError);

    API_TextType text;
    text.x = 1.5, text.y = -2.0, text.anchor = APIAnc_MM, text.just = 1, text.size = 1.8, text.pen = 4;
    text.width = 30.0, text.breakable = true, text.multiStyle = true, text.drawingOrder = 14;
    API_ParagraphsMemo paragraphs;
    paragraphs.text = u"Sala\rEm 300 lx";
    paragraphs.paragraphs = {{0, 4, 0, -1.0, {{0, 4, 2, true, 2, 3.2}}},
                             {5, 9, 1, -1.0, {{5, 2, 1, false, 1, 2.4}, {7, 7, 3, true, 1, 2.4}}}};
    API_HatchType hatch;
    hatch.fillInd = 1, hatch.useRgb = true, hatch.rgb = {0.2, 0.4, 0.6}, hatch.bkgPen = 8, hatch.displayMode = 2;
    API_PolygonMemo polygon;
    polygon.coords = {{0, 0}, {4, 0}, {4, 3}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}};
    polygon.pends = {0, 4, 8};
    API_LineType line{0.5, 0.5, 3.5, 2.5, 3, 2, 14};
    API_ArcType arc;
    arc.x = 2, arc.y = 2, arc.r = 1.25, arc.begAng = 0.5, arc.endAng = 2.5, arc.ratio = 0.5, arc.pen = 5;
    API_MorphType morph;
    morph.planDisplay = 2, morph.showCutFill = false, morph.tmx[3] = 1.0;

    std::vector<API_Guid> made;
    ASSERT_EQ(Step([&] {
                  auto create = [&](API_ElemTypeID type, auto set, const API_ElementMemo* memo) {
                      API_Element e;
                      e.header.typeID = type;
                      e.header.layer = layer;
                      e.header.floorInd = 1;
                      set(e);
                      GSErrCode err = HostCreateElement(&e, memo);
                      made.push_back(e.header.guid);
                      return err;
                  };
                  API_ElementMemo textMemo, fillMemo, none;
                  ElementFields::SetParagraphs(textMemo.parts, paragraphs);
                  ElementFields::SetPolygon(fillMemo.parts, polygon);
                  GSErrCode err = create(
                      API_TextID, [&](API_Element& e) { ElementFields::SetText(e, text); }, &textMemo);
                  err = err ? err
                            : create(
                                  API_HatchID, [&](API_Element& e) { ElementFields::SetHatch(e, hatch); }, &fillMemo);
                  err = err ? err
                            : create(
                                  API_LineID, [&](API_Element& e) { ElementFields::SetLine(e, line); }, &none);
                  err = err ? err
                            : create(
                                  API_ArcID, [&](API_Element& e) { ElementFields::SetArc(e, arc); }, &none);
                  err = err ? err
                            : create(
                                  API_MorphID, [&](API_Element& e) { ElementFields::SetMorph(e, morph); }, &none);
                  return err;
              }),
              NoError);

    std::string error;
    const std::string saved = Fixture::ProjectJson();
    ASSERT_TRUE(Fixture::LoadProjectJson(saved, error)) << error;

    API_Element e;
    e.header.guid = made[0];
    ASSERT_EQ(HostGetElement(&e), NoError);
    EXPECT_EQ(e.header.floorInd, 1);
    const API_TextType t = ElementFields::GetText(e);
    EXPECT_EQ(t.anchor, APIAnc_MM);
    EXPECT_DOUBLE_EQ(t.size, 1.8);
    EXPECT_EQ(t.pen, 4);
    EXPECT_TRUE(t.breakable && t.multiStyle);
    API_ElementMemo memo;
    ASSERT_EQ(HostGetElementMemo(made[0], &memo, APIMemoMask_Paragraphs), NoError);
    const API_ParagraphsMemo p = ElementFields::GetParagraphs(memo.parts);
    EXPECT_EQ(p.text, paragraphs.text);
    ASSERT_EQ(p.paragraphs.size(), 2u);
    ASSERT_EQ(p.paragraphs[1].runs.size(), 2u);
    EXPECT_EQ(p.paragraphs[1].runs[1].pen, 3);
    EXPECT_TRUE(p.paragraphs[1].runs[1].bold);
    EXPECT_DOUBLE_EQ(p.paragraphs[0].runs[0].size, 3.2);
    ASSERT_EQ(HostDisposeParagraphs(&memo), NoError);
    EXPECT_FALSE(memo.parts.Has("paragraphs"));
    HostDisposeElementMemo(&memo);

    e.header.guid = made[1];
    ASSERT_EQ(HostGetElement(&e), NoError);
    const API_HatchType h = ElementFields::GetHatch(e);
    EXPECT_TRUE(h.useRgb);
    EXPECT_DOUBLE_EQ(h.rgb[2], 0.6);
    EXPECT_EQ(h.bkgPen, 8);
    ASSERT_EQ(HostGetElementMemo(made[1], &memo, APIMemoMask_Polygon), NoError);
    const API_PolygonMemo poly = ElementFields::GetPolygon(memo.parts);
    EXPECT_EQ(poly.pends, polygon.pends);
    ASSERT_EQ(poly.coords.size(), 8u);
    EXPECT_DOUBLE_EQ(poly.coords[5].x, 2.0);
    HostDisposeElementMemo(&memo);

    e.header.guid = made[3];
    ASSERT_EQ(HostGetElement(&e), NoError);
    const API_ArcType a = ElementFields::GetArc(e);
    EXPECT_DOUBLE_EQ(a.r, 1.25);
    EXPECT_DOUBLE_EQ(a.ratio, 0.5);
    EXPECT_FALSE(a.whole);
    e.header.guid = made[4];
    ASSERT_EQ(HostGetElement(&e), NoError);
    EXPECT_EQ(ElementFields::GetMorph(e).planDisplay, 2);
    EXPECT_FALSE(ElementFields::GetMorph(e).showCutFill);
    EXPECT_DOUBLE_EQ(ElementFields::GetMorph(e).tmx[3], 1.0);

    // The worksheet holds them; the floor plan does not.
    std::vector<API_Guid> list;
    ASSERT_EQ(HostGetElementList(API_LineID, &list), NoError);
    EXPECT_EQ(list.size(), 1u);
    API_WindowInfo plan{APIWind_FloorPlanID, 0, {}};
    ASSERT_EQ(HostChangeWindow(&plan), NoError);
    ASSERT_EQ(HostGetElementList(API_LineID, &list), NoError);
    EXPECT_TRUE(list.empty());
}

// The host refuses drawing on a locked or hidden layer, for creation and change, and the step leaves nothing.
TEST_F(DrawingElementsTest, LockedAndHiddenLayersRefuseDrawing) {
    const API_AttributeIndex open = Fixture::AddLayer("Aberta");
    const API_AttributeIndex locked = Fixture::AddLayer("Travada", 0x0004);
    const API_AttributeIndex hidden = Fixture::AddLayer("Oculta", 0x0001);
    for (API_ElemTypeID type :
         {API_TextID, API_HatchID, API_LineID, API_PolyLineID, API_ArcID, API_CircleID, API_MorphID}) {
        SCOPED_TRACE(type);
        for (API_AttributeIndex layer : {locked, hidden}) {
            EXPECT_EQ(Step([&] {
                          API_Element e;
                          e.header.typeID = type;
                          e.header.layer = layer;
                          return HostCreateElement(&e, nullptr);
                      }),
                      APIERR_READONLY);
        }
        API_Guid guid;
        ASSERT_EQ(Step([&] {
                      API_Element e;
                      e.header.typeID = type;
                      e.header.layer = open;
                      GSErrCode err = HostCreateElement(&e, nullptr);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        Fixture::SetLayerFlags(open, 0x0004);
        EXPECT_EQ(Step([&] {
                      API_Element e;
                      e.header.guid = guid;
                      HostGetElement(&e);
                      e.fields["pen"] = 7;
                      return HostChangeElement(e, {"pen"}, nullptr, 0);
                  }),
                  APIERR_READONLY);
        EXPECT_EQ(Step([&] { return HostDeleteElements({guid}); }), APIERR_READONLY);
        Fixture::SetLayerFlags(open, 0);
    }
    EXPECT_EQ(Fixture::Elements().size(), 7u);
}

TEST_F(DrawingElementsTest, DrawingToolsHaveTypedDefaultsAndTheTemplateAttributes) {
    const auto standard = Fixture::AddStandardAttributes();
    EXPECT_GT(standard.solidFill, 0);
    API_Attribute fill;
    fill.header.typeID = API_FilltypeID;
    fill.header.index = standard.solidFill;
    ASSERT_EQ(HostGetAttribute(&fill), NoError);
    EXPECT_EQ(fill.fields["subType"].AsInt(), 2);
    API_AttributeDefs defs;
    ASSERT_EQ(HostGetAttributeDefsExt(API_PenTableID, standard.penTable, &defs), NoError);
    EXPECT_EQ(defs.pens.size(), 255u);

    API_Element text;
    text.header.typeID = API_TextID;
    ASSERT_EQ(HostGetElementDefaults(&text, nullptr), NoError);
    EXPECT_EQ(ElementFields::GetText(text).anchor, APIAnc_LB);
    EXPECT_EQ(ElementFields::GetText(text).font, 1);
    API_Element circle;
    circle.header.typeID = API_CircleID;
    ASSERT_EQ(HostGetElementDefaults(&circle, nullptr), NoError);
    EXPECT_TRUE(ElementFields::GetArc(circle).whole);

    API_FontIndex mono = 0;
    EXPECT_EQ(HostSearchFont(GS::UniString("Consolas", GS::CC_UTF8), &mono), APIERR_BADINDEX);
    ASSERT_EQ(HostSearchFont(GS::UniString("Courier New", GS::CC_UTF8), &mono), NoError);
    EXPECT_EQ(mono, 2);
}

} // namespace
