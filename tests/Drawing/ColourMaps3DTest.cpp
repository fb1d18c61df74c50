/*
 * Checks the 3D false-colour maps. A zone drawing made of illuminance bands and isolines becomes a
 * Morph element, built by DrawZoneColorMap3D for the work plane or DrawZoneSurfacesColorMap3D for
 * room surfaces. Each draw call runs in the same undoable Step as EnsureResultLayers, because the
 * draw reads the layer indices that call fills in. The checks read the Morph's memo body: its
 * vertices, and its polygons with their normal and surface index. The material attributes are
 * found by their band names. The base fixture supplies storeys 0 and 1, at 0 m and 3 m.
 */
#include "DrawingTestSupport.hpp"

#include "Analysis/IlluminanceLevels.hpp"
#include "Drawing/ColourMaps3D.hpp"

#include <array>
#include <cmath>
#include <set>

namespace {

using namespace Kandelor;
using namespace DrawingTest;

// No setup beyond the base: fresh host, two storeys, standard attributes.
class ColourMaps3DTest : public DrawingTestBase {};

// Three bands over the work plane, one of them clockwise, and a short isoline.
TEST_F(ColourMaps3DTest, WorkPlaneMapIsOneMorphHiddenInPlan) {
    Archicad::ProjectZone zone;
    zone.name = GS::UniString("Sala", GS::CC_UTF8);
    zone.storey = 1;
    zone.floorLevel = 3.0;
    Archicad::ZoneDrawing drawing;
    drawing.zone = &zone;
    drawing.workPlaneHeight = 0.75;
    Archicad::DrawingOptions options;
    options.levels = {100, 300};
    // Each band is its index, its lower and upper levels, then its polygons, each an outer ring
    // followed by its holes. The third band's square has a square hole.
    drawing.bands = {
        {0, 0, 100, {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}}}},
        {1, 100, 300, {{{{1, 0}, {1, 1}, {2, 1}, {2, 0}}, {}}}}, // clockwise
        {2, 300, 1e9, {{{{2, 0}, {3, 0}, {3, 1}, {2, 1}}, {{{2.2, 0.2}, {2.2, 0.8}, {2.8, 0.8}, {2.8, 0.2}}}}}}};
    // An isoline at 100 lx. Its second segment is 0.5 m long; its last is 0.0004 m, too short to
    // give a strip.
    drawing.isolines = {{100, {{1, 0}, {1, 0.5}, {1, 0.5004}}, false}};
    Archicad::ResultLayers layers;
    std::vector<std::string> log;
    // If EnsureResultLayers fails, its error is returned and nothing is drawn.
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Archicad::EnsureResultLayers(layers);
                  return err ? err : Archicad::DrawZoneColorMap3D(drawing, layers, options, log);
              }),
              NoError);
    // gtest only streams the message when the check fails, so log.front() is read only when log
    // has a line.
    EXPECT_TRUE(log.empty()) << log.front();
    const auto morphs = ElementsOf(API_MorphID);
    ASSERT_EQ(morphs.size(), 1u);
    EXPECT_EQ(morphs[0]->head.layer, layers.falseColour3DWorkPlane);
    EXPECT_EQ(morphs[0]->head.floorInd, 1);
    // The test expects planDisplay 2, which its name reads as hidden in plan.
    EXPECT_EQ(ElementFields::GetMorph(AsElement(morphs[0])).planDisplay, 2);

    const Host::Value& body = morphs[0]->memo["body"];
    for (const auto& v : body["vertices"].AsArray()) {
        const double z = v.At(2).AsNumber();
        // The storey's floor level of 3.0 does not appear: vertices sit at the 0.75 work-plane
        // height or 3 mm above it.
        EXPECT_TRUE(std::abs(z - 0.75) < 1e-9 || std::abs(z - 0.753) < 1e-9) << z; // relative to the storey
    }
    // With levels {100, 300}, three bands come from the band list and one strip from the 0.5 m
    // isoline segment.
    ASSERT_EQ(body["polygons"].Size(), 4u); // three bands and one strip (the 0.4 mm segment gives none)
    std::set<std::int64_t> surfaces;
    for (const auto& p : body["polygons"].AsArray()) {
        // Every polygon must face up. For the clockwise band that means its winding was reversed.
        EXPECT_NEAR(p["normal"].At(2).AsNumber(), 1.0, 1e-12); // up, the clockwise band reversed
        surfaces.insert(p["surface"].AsInt());
    }
    // Four distinct surfaces: one per band and one for the isolines.
    EXPECT_EQ(surfaces.size(), 4u);
    // The bands' surfaces are the storey's own; the isolines' dark grey is shared.
    for (const char* name : {"Solvane < 100 lx - pavimento 1", "Solvane 100 a 300 lx - pavimento 1",
                             "Solvane ≥ 300 lx - pavimento 1", "Solvane curva isolux"}) {
        API_AttributeHeader header;
        header.typeID = API_MaterialID;
        header.name = name;
        // A search by name fills header.index, which must match one of the Morph's surfaces.
        EXPECT_EQ(HostSearchAttribute(&header), NoError) << name;
        EXPECT_TRUE(surfaces.contains(header.index)) << name;
    }

    // A second calculation recolours the same surfaces instead of adding new ones.
    std::vector<API_Attribute> before;
    HostGetAttributesByType(API_MaterialID, &before);
    // Redrawing with another palette must change colours only: the material count stays the same.
    options.palette = 2;
    ASSERT_EQ(Step([&] { return Archicad::DrawZoneColorMap3D(drawing, layers, options, log); }), NoError);
    std::vector<API_Attribute> after;
    HostGetAttributesByType(API_MaterialID, &after);
    EXPECT_EQ(after.size(), before.size());
}

// Each storey's maps keep the colours of its own legend: another storey calculated with another palette (or other
// levels) gets surfaces of its own instead of recolouring the first storey's.
TEST_F(ColourMaps3DTest, AnotherStoreysPaletteLeavesTheFirstStoreysColours) {
    Archicad::ResultLayers layers;
    std::vector<std::string> log;
    Archicad::ProjectZone ground, upper;
    ground.storey = 0;
    upper.storey = 1;
    upper.floorLevel = 3.0;
    // Draws the same two bands for the given zone and palette. Isolines are off, so the Morph
    // holds only the two band polygons.
    auto draw = [&](const Archicad::ProjectZone& zone, int palette) {
        Archicad::ZoneDrawing drawing;
        drawing.zone = &zone;
        drawing.bands = {{0, 0, 100, {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}}}},
                         {1, 100, 1e9, {{{{1, 0}, {2, 0}, {2, 1}, {1, 1}}, {}}}}};
        Archicad::DrawingOptions options;
        options.levels = {100};
        options.palette = palette;
        options.isolines = false;
        return Step([&] {
            GSErrCode err = Archicad::EnsureResultLayers(layers);
            return err ? err : Archicad::DrawZoneColorMap3D(drawing, layers, options, log);
        });
    };
    // The colour of each of a Morph's polygons, by its surface.
    auto colours = [](const Host::ElementRecord* morph) {
        std::vector<std::array<double, 3>> rgb;
        for (const auto& p : morph->memo["body"]["polygons"].AsArray()) {
            API_Attribute surface;
            surface.header.typeID = API_MaterialID;
            surface.header.index = API_AttributeIndex(p["surface"].AsInt());
            EXPECT_EQ(HostGetAttribute(&surface), NoError);
            rgb.push_back({surface.fields["surfaceRGB"].At(0).AsNumber(), surface.fields["surfaceRGB"].At(1).AsNumber(),
                           surface.fields["surfaceRGB"].At(2).AsNumber()});
        }
        return rgb;
    };
    ASSERT_EQ(draw(ground, 0), NoError);
    const auto first = colours(ElementsOf(API_MorphID).at(0));
    ASSERT_EQ(first.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        // Expected colour for band k of 2, from palette 0, the palette this draw used.
        const Simulation::RgbColour expected = Simulation::PaletteColour(0, k, 2);
        EXPECT_NEAR(first[std::size_t(k)][0], expected.r, 1e-12);
        EXPECT_NEAR(first[std::size_t(k)][1], expected.g, 1e-12);
        EXPECT_NEAR(first[std::size_t(k)][2], expected.b, 1e-12);
    }
    // A different storey with palette 2 has to create its own surfaces.
    ASSERT_EQ(draw(upper, 2), NoError);
    const auto morphs = ElementsOf(API_MorphID);
    ASSERT_EQ(morphs.size(), 2u);
    // Drawing the upper storey left the ground-floor Morph's surfaces unchanged.
    EXPECT_EQ(colours(morphs[0]), first) << "the ground floor still matches its legend";
    const auto second = colours(morphs[1]);
    ASSERT_EQ(second.size(), 2u);
    // Only band 1's red channel is compared against palette 2; the inequality below covers the
    // rest.
    const Simulation::RgbColour expected = Simulation::PaletteColour(2, 1, 2);
    EXPECT_NEAR(second[1][0], expected.r, 1e-12);
    EXPECT_NE(second, first);
}

TEST_F(ColourMaps3DTest, WallPanelsFaceIntoTheRoom) {
    Archicad::ProjectZone zone;
    zone.storey = 0;
    Archicad::ZoneDrawing drawing;
    drawing.zone = &zone;
    Archicad::PanelDrawing wall;
    wall.panel.vertical = true;
    wall.panel.axisX = 1, wall.panel.axisY = 0;
    // A vertical panel along x whose normal points into the room at +y.
    wall.panel.normalX = 0, wall.panel.normalY = 1; // the wall at y = 0 faces +y
    wall.bands = {{0, 0, 100, {{{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, {}}}}};
    drawing.surfaces = {wall};
    Archicad::DrawingOptions options;
    options.levels = {100};
    Archicad::ResultLayers layers;
    std::vector<std::string> log;
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Archicad::EnsureResultLayers(layers);
                  return err ? err : Archicad::DrawZoneSurfacesColorMap3D(drawing, layers, options, log);
              }),
              NoError);
    const auto morphs = ElementsOf(API_MorphID);
    ASSERT_EQ(morphs.size(), 1u);
    // Surface maps go to the general 3D layer, not the work-plane layer.
    EXPECT_EQ(morphs[0]->head.layer, layers.falseColour3D);
    const Host::Value& polygon = morphs[0]->memo["body"]["polygons"].At(0);
    // The polygon's normal follows the panel normal, +y.
    EXPECT_NEAR(polygon["normal"].At(1).AsNumber(), 1.0, 1e-12);
    // The first vertex sits 0.01 m in front of the wall plane at y = 0, along the normal.
    EXPECT_NEAR(morphs[0]->memo["body"]["vertices"].At(0).At(1).AsNumber(), 0.01, 1e-12);

    // Nothing to map: no Morph, no surface.
    drawing.surfaces.clear();
    // With no surfaces nothing is created: the Morph count stays at the one from before.
    ASSERT_EQ(Step([&] { return Archicad::DrawZoneSurfacesColorMap3D(drawing, layers, options, log); }), NoError);
    EXPECT_EQ(ElementsOf(API_MorphID).size(), 1u);
}

} // namespace
