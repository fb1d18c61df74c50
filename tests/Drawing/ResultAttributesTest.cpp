/*
 * Checks how result attributes are found or created. It covers layers made once and in a fixed
 * order, legacy layer names taken over with one report line, rollback when a creation fails, line
 * types, colour surfaces reused by name and recoloured, layer visibility, pen choice and the layer
 * state table. Each test starts from DrawingTestBase's fresh host. LayerNames lists layers in the
 * project's attribute order, so comparing it with a vector also checks the creation order.
 */
#include "DrawingTestSupport.hpp"

#include "Drawing/ResultAttributes.hpp"

namespace {

using namespace Kandelor;
using namespace DrawingTest;

class ResultAttributesTest : public DrawingTestBase {};

// Names come back in the order the project stores its attributes, not sorted.
std::vector<std::string> LayerNames() {
    std::vector<std::string> names;
    for (const auto& a : Host::TheProject().model.attributes)
        if (a.type == API_LayerID)
            names.push_back(a.name);
    return names;
}

TEST_F(ResultAttributesTest, BlankProjectGetsTheLayersOnceInOrder) {
    Archicad::ResultLayers result;
    Archicad::DocumentationLayers documentation;
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Archicad::EnsureResultLayers(result);
                  return err ? err : Archicad::EnsureDocumentationLayers(documentation);
              }),
              NoError);
    // The nine names, in the order the two Ensure calls must create them.
    const std::vector<std::string> expected = {
        "Solvane - Isolux",    "Solvane - Cor falsa",    "Solvane - Valores",
        "Solvane - Legenda",   "Solvane - Cor falsa 3D", "Solvane - Cor falsa 3D plano de trabalho",
        "Solvane - Circuitos", "Solvane - Cotas",        "Solvane - Legenda de luminarias"};
    EXPECT_EQ(LayerNames(), expected);
    EXPECT_EQ(Layer(result.falseColour3DWorkPlane), "Solvane - Cor falsa 3D plano de trabalho");
    EXPECT_EQ(Layer(documentation.luminaireLegend), "Solvane - Legenda de luminarias");

    // A second call with a fresh struct finds the existing layers: still nine, the same indices,
    // and no report.
    Archicad::ResultLayers again;
    ASSERT_EQ(Step([&] { return Archicad::EnsureResultLayers(again); }), NoError);
    EXPECT_EQ(LayerNames().size(), 9u);
    EXPECT_EQ(Archicad::ResultLayerList(again), Archicad::ResultLayerList(result));
    EXPECT_TRUE(Fixture::ReportLines().empty());
}

TEST_F(ResultAttributesTest, LegacyNamesAreTakenOverWithOneReportLine) {
    // Flag 0x0001 is the bit the checks below read as hidden.
    const API_AttributeIndex legacy = Fixture::AddLayer("Kandelor - Isolux", 0x0001);
    const API_AttributeIndex user = Fixture::AddLayer("Kandelor - Valores");
    // Because the current name already exists, the user's legacy "Kandelor - Valores" layer must
    // be left alone.
    Fixture::AddLayer("Solvane - Valores");
    API_AttributeIndex isolux = 0, values = 0;
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Archicad::EnsureLayer("Solvane - Isolux", isolux);
                  return err ? err : Archicad::EnsureLayer("Solvane - Valores", values);
              }),
              NoError);
    // The legacy layer is renamed and reused, not duplicated.
    EXPECT_EQ(isolux, legacy);
    EXPECT_EQ(Layer(legacy), "Solvane - Isolux");
    EXPECT_EQ(Layer(user), "Kandelor - Valores"); // the current name exists: nothing renamed
    ASSERT_EQ(Fixture::ReportLines().size(), 1u);
    EXPECT_EQ(Fixture::ReportLines()[0].text,
              "Solvane: atributo renomeado de \"Kandelor - Isolux\" para \"Solvane - Isolux\"");
    // Taken over as it was: still hidden until shown.
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.index = isolux;
    ASSERT_EQ(HostGetAttribute(&layer), NoError);
    EXPECT_EQ(layer.header.flags & 1, 1);
    // ShowLayer clears the hidden bit that came with the legacy layer.
    ASSERT_EQ(Step([&] { return Archicad::ShowLayer(isolux); }), NoError);
    ASSERT_EQ(HostGetAttribute(&layer), NoError);
    EXPECT_EQ(layer.header.flags & 1, 0);
}

TEST_F(ResultAttributesTest, FailingThirdLayerStopsThereAndTheStepRollsBack) {
    Archicad::ResultLayers layers;
    const GSErrCode err = Step([&] {
        GSErrCode e = Archicad::EnsureLayer("Solvane - Isolux", layers.isolux);
        e = e ? e : Archicad::EnsureLayer("Solvane - Cor falsa", layers.falseColour);
        if (e)
            return e;
        // From here on, creating an attribute fails with APIERR_NOTOFFERED. The two layers above
        // already exist, so the third is the first to fail.
        Fixture::SwitchOff("HostCreateAttribute");
        return Archicad::EnsureResultLayers(layers);
    });
    EXPECT_EQ(err, APIERR_NOTOFFERED);
    // The struct keeps the indices set before the failure and leaves the rest invalid, while the
    // rolled-back step leaves no layers in the project.
    EXPECT_NE(layers.falseColour, APIInvalidAttributeIndex);
    EXPECT_EQ(layers.values, APIInvalidAttributeIndex);
    EXPECT_TRUE(LayerNames().empty());
}

TEST_F(ResultAttributesTest, LineTypesSurfacesPensAndVisibility) {
    API_AttributeIndex dashed = 0, again = 0, surface = 0, same = 0;
    Archicad::ResultLayers layers;
    ASSERT_EQ(Step([&] {
                  // The dashed and circuit line types share one attribute; the test expects a
                  // single item with a 3.0 dash.
                  dashed = Archicad::EnsureDashedLineType();
                  again = Archicad::EnsureCircuitLineType();
                  Archicad::EnsureDashDotLineType();
                  GSErrCode err = Archicad::EnsureColourSurface(GS::UniString("Solvane < 50 lx", GS::CC_UTF8), 0.1, 0.2,
                                                                0.3, surface);
                  // The same name a second time reuses the first surface and recolours it to 0.9,
                  // 0.8, 0.7.
                  err = err ? err
                            : Archicad::EnsureColourSurface(GS::UniString("Solvane < 50 lx", GS::CC_UTF8), 0.9, 0.8,
                                                            0.7, same);
                  err = err ? err : Archicad::EnsureResultLayers(layers);
                  return err ? err : Archicad::SetResultLayerVisibility(layers, false);
              }),
              NoError);
    EXPECT_NE(dashed, APIInvalidAttributeIndex);
    EXPECT_EQ(again, dashed);
    API_AttributeDefs defs;
    ASSERT_EQ(HostGetAttributeDefsExt(API_LinetypeID, dashed, &defs), NoError);
    ASSERT_EQ(defs.ltypeItems.size(), 1u);
    EXPECT_DOUBLE_EQ(defs.ltypeItems[0].dash, 3.0);
    EXPECT_EQ(surface, same);
    API_Attribute s;
    s.header.typeID = API_MaterialID;
    s.header.index = surface;
    ASSERT_EQ(HostGetAttribute(&s), NoError);
    EXPECT_DOUBLE_EQ(s.fields["surfaceRGB"].At(0).AsNumber(), 0.9);
    EXPECT_EQ(s.fields["diffuse"].AsInt(), 100);

    // Only the two 3D colour-map layers end hidden.
    for (API_AttributeIndex index : Archicad::ResultLayerList(layers)) {
        API_Attribute layer;
        layer.header.typeID = API_LayerID;
        layer.header.index = index;
        ASSERT_EQ(HostGetAttribute(&layer), NoError);
        EXPECT_EQ((layer.header.flags & 1) != 0, Archicad::IsColourMap3DLayer(layers, index)) << layer.header.name;
    }

    const Archicad::ResultPens pens = Archicad::PickResultPens();
    EXPECT_EQ(pens.basePen, 1);
    EXPECT_EQ(pens.bluePen, 2);
    EXPECT_EQ(pens.greenPen, 3);
    EXPECT_EQ(pens.redPen, 4);
    EXPECT_EQ(Archicad::FindSolidFill(), standard.solidFill);
    // A colour far from every pen gives pen 1; ties go to the earlier pen.
    EXPECT_EQ(Archicad::NearestPen({{5, 0.0, 0.0, 0.0}}, 1.0, 1.0, 1.0), 1);
    // Both pens are equally far from the colour, so the earlier one, 7, wins.
    EXPECT_EQ(Archicad::NearestPen({{7, 0.5, 0.5, 0.5}, {9, 0.5, 0.5, 0.5}}, 0.5, 0.5, 0.6), 7);
}

// A surface that cannot be recoloured is an error the caller sees, not a silent success.
TEST_F(ResultAttributesTest, FailedRecolourIsReported) {
    Fixture::AddAttribute(API_MaterialID, "Solvane curva isolux");
    API_AttributeIndex index = 0;
    const GSErrCode err = Step([&] {
        // Recolouring an existing surface now fails. The error must come back, and a report line
        // must name the surface.
        Fixture::SwitchOff("HostModifyAttribute");
        return Archicad::EnsureColourSurface(GS::UniString("Solvane curva isolux", GS::CC_UTF8), 0.08, 0.08, 0.08,
                                             index);
    });
    EXPECT_EQ(err, APIERR_NOTOFFERED);
    ASSERT_FALSE(Fixture::ReportLines().empty());
    EXPECT_NE(Fixture::ReportLines().back().text.find("Solvane curva isolux"), std::string::npos);
}

TEST_F(ResultAttributesTest, LayerStateTable) {
    const API_AttributeIndex a = Fixture::AddLayer("A", 0x0001);
    Archicad::LayerStatTable table;
    // Returns true when the call changed the table. Repeating the same state, or naming layer 99,
    // which does not exist, returns false.
    EXPECT_TRUE(Archicad::SetLayerStateShown(table, a, true)); // added, shown
    EXPECT_EQ(table[a].lFlags & 1, 0);
    EXPECT_FALSE(Archicad::SetLayerStateShown(table, a, true));
    EXPECT_TRUE(Archicad::SetLayerStateShown(table, a, false));
    EXPECT_FALSE(Archicad::SetLayerStateShown(table, 99, true)); // no such layer
    // Takes origin and size: corner 2 is (1 + 3, 2 + 4) = (4, 6).
    const auto r = Archicad::RectangleOutline(1, 2, 3, 4);
    ASSERT_EQ(r.outer.size(), 4u);
    EXPECT_DOUBLE_EQ(r.outer[2].x, 4.0);
    EXPECT_DOUBLE_EQ(r.outer[2].y, 6.0);
}

} // namespace
