// The 3D picture: which face a pixel shows must follow from the geometry alone (depth), never from the order of
// the elements or of their faces; outlines behind faces are not drawn; maps facing up are kept in sight by the
// cut-away, with their legend beside the model.

#include "Support/FileSizeLimit.hpp"
#include "Support/Files.hpp"
#include "Support/Picture.hpp"
#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"

#include "api/DrawingFields.hpp"
#include "project/Project.hpp"
#include "render/ModelPicture.hpp"
#include "render/Render.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace Fixture = Host::Fixture;
using Host::Value;
using V3 = std::array<double, 3>;

namespace {

using TestSupport::Picture;

constexpr double PixelsPerMm = 4.0;

Value Point(double x, double y) {
    return Value(Value::Array{x, y});
}

class ModelPictureTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
    }

    // A surface of the building, as a project holds one: its colour reflected diffusely.
    API_AttributeIndex Surface(const std::string& name, V3 rgb) {
        Value fields = Value::MakeObject();
        fields["surfaceRGB"] = Value(Value::Array{rgb[0], rgb[1], rgb[2]});
        fields["diffuse"] = 100;
        fields["transparency"] = 0;
        return Fixture::AddAttribute(API_MaterialID, name, fields);
    }

    // A surface of the calculation's false colours, with the fields the calculation writes: its colour at full
    // ambient, no highlight.
    API_AttributeIndex ColourSurface(const std::string& name, V3 rgb) {
        Value fields = Value::MakeObject();
        fields["materialType"] = 0;
        fields["ambient"] = 100;
        fields["diffuse"] = 100;
        fields["specular"] = 0;
        fields["transparency"] = 0;
        fields["shininess"] = 0;
        fields["transpAttenuation"] = 0;
        fields["emissionAttenuation"] = 0;
        fields["surfaceRGB"] = Value(Value::Array{rgb[0], rgb[1], rgb[2]});
        fields["specularRGB"] = Value(Value::Array{0.0, 0.0, 0.0});
        fields["emissionRGB"] = Value(Value::Array{0.0, 0.0, 0.0});
        fields["fillIndex"] = 0;
        fields["fillPen"] = 0;
        return Fixture::AddAttribute(API_MaterialID, name, fields);
    }

    // A prism over a rectangle, from z0 to z1.
    API_Guid Block(double x0, double y0, double x1, double y1, double z0, double z1, API_AttributeIndex surface,
                   API_AttributeIndex layer = 0) {
        Fixture::ElementSpec spec{.type = API_SlabID, .layer = layer};
        spec.fields["offset"] = z0;
        spec.fields["thickness"] = z1 - z0;
        spec.fields["surface"] = surface;
        Value polygon = Value::MakeObject();
        polygon["coords"] =
            Value(Value::Array{Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)});
        polygon["pends"] = Value(Value::Array{0, 5});
        spec.memo = Value::MakeObject();
        spec.memo["polygon"] = polygon;
        return Fixture::AddElement(spec);
    }

    // A Morph of polygons, each with its surface; a polygon faces where its corners turn counter-clockwise.
    API_Guid Morph(const std::vector<std::pair<std::vector<V3>, API_AttributeIndex>>& polygons,
                   API_AttributeIndex layer = 0) {
        Value body = Value::MakeObject();
        for (const auto& [corners, surface] : polygons) {
            const std::int64_t first = std::int64_t(body["vertices"].AsArray().size());
            const std::int64_t edge = std::int64_t(body["edges"].AsArray().size()) + 1;
            const std::int64_t n = std::int64_t(corners.size());
            for (const V3& p : corners)
                body["vertices"].Push(Value(Value::Array{p[0], p[1], p[2]}));
            Value polygon = Value::MakeObject();
            for (std::int64_t i = 0; i < n; ++i) {
                body["edges"].Push(Value(Value::Array{first + i, first + (i + 1) % n}));
                polygon["edges"].Push(Value(edge + i));
            }
            polygon["surface"] = surface;
            body["polygons"].Push(polygon);
        }
        Fixture::ElementSpec spec{.type = API_MorphID, .layer = layer};
        spec.memo = Value::MakeObject();
        spec.memo["body"] = body;
        return Fixture::AddElement(spec);
    }

    // Horizontal rectangles {x0, y0, x1, y1} at height z, facing up.
    API_Guid Quads(const std::vector<std::pair<std::array<double, 4>, API_AttributeIndex>>& quads, double z,
                   API_AttributeIndex layer = 0) {
        std::vector<std::pair<std::vector<V3>, API_AttributeIndex>> polygons;
        for (const auto& [r, surface] : quads)
            polygons.push_back({{{r[0], r[1], z}, {r[2], r[1], z}, {r[2], r[3], z}, {r[0], r[3], z}}, surface});
        return Morph(polygons, layer);
    }

    // A lamp whose body is a box of 0.4 x 0.4 x 0.1 m standing at (x, y, level).
    void Lamp(double x, double y, double level, API_AttributeIndex surface) {
        Value mesh = Value::MakeObject();
        for (int i = 0; i < 8; ++i)
            mesh["vertices"].Push(
                Value(Value::Array{(i & 1) ? 0.2 : -0.2, ((i >> 1) & 1) ? 0.2 : -0.2, ((i >> 2) & 1) ? 0.1 : 0.0}));
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            Value p = Value::MakeObject();
            p["loops"] = Value(Value::Array{Value(Value::Array{q[0], q[1], q[2], q[3]})});
            mesh["polygons"].Push(p);
        }
        Value material = Value::MakeObject();
        material["surface"] = surface;
        mesh["materials"].Push(material);
        mesh["bodyMaterial"] = 0;
        Fixture::ElementSpec spec{.type = API_LampID};
        spec.fields = Value::Object{{"x", x}, {"y", y}, {"level", level}};
        spec.fields["mesh3d"] = mesh;
        Fixture::AddElement(spec);
    }

    std::unique_ptr<Picture> Render(const std::string& name, const Host::Render::Request& request = {}) {
        Host::Render::Request r = request;
        r.model3D = true;
        r.pixelsPerMillimetre = ppm;
        const auto file = temp.root / name;
        std::string error;
        EXPECT_TRUE(Host::Render::RenderToFile(r, file, Host::Render::Format::Png, error)) << error;
        auto picture = std::make_unique<Picture>(file);
        EXPECT_NE(picture->pixels, nullptr);
        return picture;
    }

    // The colour the picture shows where a model point lands.
    std::array<int, 3> ColourAt(const Picture& picture, const V3& point, const Host::Render::Request& request = {}) {
        Host::Render::Request r = request;
        r.model3D = true;
        r.pixelsPerMillimetre = ppm;
        const auto paper = Host::Render::ModelPointOnPaper(r, point);
        EXPECT_TRUE(paper.has_value());
        if (!paper)
            return {-1, -1, -1};
        return picture.At(int((*paper)[0] * ppm), int((*paper)[1] * ppm));
    }

    TestSupport::TempEnv temp;
    double ppm = PixelsPerMm;
};

std::string Text(const std::array<int, 3>& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

// Shaded faces keep their hue: the surface's own channel leads.
bool Red(const std::array<int, 3>& c) {
    return c[0] > 120 && c[1] < 40 && c[2] < 40;
}
bool Green(const std::array<int, 3>& c) {
    return c[1] > 120 && c[0] < 40 && c[2] < 40;
}
bool Blue(const std::array<int, 3>& c) {
    return c[2] > 120 && c[0] < 40 && c[1] < 40;
}
// A grey surface under the light: not the white of the page.
bool ShadedGrey(const std::array<int, 3>& c) {
    return c[0] > 80 && c[0] < 245 && std::abs(c[0] - c[1]) < 4 && std::abs(c[1] - c[2]) < 4;
}
bool Exactly(const std::array<int, 3>& c, V3 rgb) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(c[k] - rgb[k] * 255.0) > 3.0)
            return false;
    return true;
}

// Seen from the south-west and above, a ray into the picture runs along (0.612, 0.612, -0.5): the plane point
// (6.22, 5.22, 0) lies behind the box's south face at (5, 4, 1), (5.22, 6.22, 0) behind its west face at (4, 5, 1).
TEST_F(ModelPictureTest, BoxInFrontOfAPlaneHidesItAndOnlyThere) {
    Block(0, 0, 10, 10, -0.1, 0.0, Surface("Verde", {0, 1, 0}));
    Block(4, 4, 6, 6, 0.0, 2.0, Surface("Vermelho", {1, 0, 0}));
    const auto picture = Render("caixa.png");
    for (const V3& hidden : {V3{6.22, 5.22, 0.0}, V3{5.0, 5.0, 2.0}, V3{5.22, 6.22, 0.0}})
        EXPECT_TRUE(Red(ColourAt(*picture, hidden))) << Text(ColourAt(*picture, hidden));
    for (const V3& beside : {V3{2.0, 8.0, 0.0}, V3{8.0, 2.0, 0.0}, V3{3.0, 3.0, 0.0}, V3{8.0, 8.5, 0.0}})
        EXPECT_TRUE(Green(ColourAt(*picture, beside))) << Text(ColourAt(*picture, beside));
}

TEST_F(ModelPictureTest, AFailedWriteLeavesTheEarlierPictureWhole) {
    Block(0, 0, 10, 10, -0.1, 0.0, Surface("Verde", {0, 1, 0}));
    const auto file = temp.root / "modelo.png";
    Render("modelo.png");
    const std::string earlier = TestSupport::ReadFile(file);
    ASSERT_GT(earlier.size(), 1000u);
    Host::Render::Request request;
    request.model3D = true;
    std::string error;
    bool written = true;
    {
        TestSupport::FileSizeLimit limit(256);
        written = Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(TestSupport::ReadFile(file), earlier);
}

// A strip at 1 m in front of a square at the floor: the strip's farthest corner lies deeper than the square's, so
// drawing the farthest first would paint the square over it. The strip point (3.78, 5, 1) stands before the
// square's point (5, 6.22, 0).
TEST_F(ModelPictureTest, NearerPlaneShowsWhateverTheOrderOfTheElements) {
    for (bool stripFirst : {true, false}) {
        SCOPED_TRACE(stripFirst ? "strip first" : "square first");
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        const API_AttributeIndex red = Surface("Vermelho", {1, 0, 0}), blue = Surface("Azul", {0, 0, 1});
        auto strip = [&] { Quads({{{0, 4.5, 10, 5.5}, red}}, 1.0); };
        auto square = [&] { Quads({{{4, 6, 6, 8}, blue}}, 0.0); };
        if (stripFirst)
            strip(), square();
        else
            square(), strip();
        const auto picture = Render(stripFirst ? "faixa-primeiro.png" : "quadrado-primeiro.png");
        EXPECT_TRUE(Red(ColourAt(*picture, {5.0, 6.22, 0.0}))) << Text(ColourAt(*picture, {5.0, 6.22, 0.0}));
        EXPECT_TRUE(Blue(ColourAt(*picture, {5.0, 7.6, 0.0}))) << Text(ColourAt(*picture, {5.0, 7.6, 0.0}));
        EXPECT_TRUE(Red(ColourAt(*picture, {8.0, 5.0, 1.0}))) << Text(ColourAt(*picture, {8.0, 5.0, 1.0}));
    }
}

// The red box's top south edge at (5, 4, 2) lies behind the green wall (y 2 .. 2.2, 4 m high): no line there.
// Without the wall the same place shows the outline between the box's top and its south face.
TEST_F(ModelPictureTest, OutlineBehindAFaceIsNotDrawn) {
    ppm = 10.0; // the outline 1.2 pixels wide
    const API_AttributeIndex layer = Fixture::AddLayer("Parede");
    Block(4, 4, 6, 6, 0.0, 2.0, Surface("Vermelho", {1, 0, 0}));
    Block(2, 2, 8, 2.2, 0.0, 4.0, Surface("Verde", {0, 1, 0}), layer);
    // The ten pixels across the edge's place, at paper positions from the picture with the wall.
    Host::Render::Request request;
    request.model3D = true;
    request.pixelsPerMillimetre = ppm;
    const auto paper = Host::Render::ModelPointOnPaper(request, {5.0, 4.0, 2.0});
    ASSERT_TRUE(paper.has_value());
    auto across = [&](const Picture& picture) {
        std::vector<std::array<int, 3>> column;
        const int x = int((*paper)[0] * ppm), y = int((*paper)[1] * ppm);
        for (int dy = -5; dy <= 5; ++dy)
            column.push_back(picture.At(x, y + dy));
        return column;
    };
    const auto hidden = Render("parede.png");
    for (const auto& c : across(*hidden))
        EXPECT_TRUE(Green(c)) << Text(c);

    // The wall's layer hidden (the page is smaller, so the place is found again): the line shows.
    GS::HashTable<API_AttributeIndex, API_LayerStat> states;
    states[layer] = {0x0001, 0};
    request.layerStates = states;
    const auto open = Render("sem-parede.png", request);
    const auto at = Host::Render::ModelPointOnPaper(request, {5.0, 4.0, 2.0});
    ASSERT_TRUE(at.has_value());
    int darkest = 255 * 3;
    bool redAbove = false, redBelow = false;
    for (int dy = -5; dy <= 5; ++dy) {
        const auto c = open->At(int((*at)[0] * ppm), int((*at)[1] * ppm) + dy);
        darkest = std::min(darkest, c[0] + c[1] + c[2]);
        (dy < 0 ? redAbove : redBelow) = (dy < 0 ? redAbove : redBelow) || Red(c);
    }
    EXPECT_TRUE(redAbove && redBelow);
    EXPECT_LT(darkest, 150) << "the edge between the box's top and its south face";
}

// A Morph point beyond any number (a project file may hold 1e999) leaves its face out; the rest is drawn at its
// place.
TEST_F(ModelPictureTest, FaceWithAnInfinitePointIsLeftOut) {
    Block(4, 4, 6, 6, 0.0, 2.0, Surface("Vermelho", {1, 0, 0}));
    const API_Guid morph = Quads({{{0, 0, 1, 1}, Surface("Azul", {0, 0, 1})}}, 0.0);
    Host::TheProject().model.elements[morph].memo["body"]["vertices"].MutableArray()[0] =
        Value(Value::Array{std::numeric_limits<double>::infinity(), 0.0, 0.0});
    Host::NoteProjectChange();
    const auto picture = Render("infinito.png");
    EXPECT_TRUE(Red(ColourAt(*picture, {5.0, 5.0, 2.0}))) << Text(ColourAt(*picture, {5.0, 5.0, 2.0}));
    EXPECT_LT(picture->Width(), int(300 * ppm));
}

// A room seen from the south-west: floor, four walls 3 m high, a ceiling at 2.8 m, a lamp under it and the work
// plane's false colour at 0.75 m in three bands.
class CutAwayTest : public ModelPictureTest {
protected:
    void SetUp() override {
        ModelPictureTest::SetUp();
        Room({{"< 300", Low}, {"300 a 500", Middle}, {"\xE2\x89\xA5 500", High}});
    }
    // The work plane 5 cm off the walls in three strips along x, 2 m wide each, in the given bands.
    void Room(const std::vector<std::pair<std::string, V3>>& bands) {
        maps = Fixture::AddLayer("Mapas");
        const API_AttributeIndex wall = Surface("Parede", {0.8, 0.8, 0.8});
        Block(0, 0, 6, 4, -0.2, 0.0, Surface("Piso", {0.5, 0.5, 0.5}));
        Block(-0.2, -0.2, 6.2, 0.0, 0.0, 3.0, wall); // south, facing the viewer
        Block(-0.2, 4.0, 6.2, 4.2, 0.0, 3.0, wall);  // north
        Block(-0.2, 0.0, 0.0, 4.0, 0.0, 3.0, wall);  // west, facing the viewer
        Block(6.0, 0.0, 6.2, 4.0, 0.0, 3.0, wall);   // east
        Block(0, 0, 6, 4, 2.8, 3.0, Surface("Forro", {0.9, 0.9, 0.9}));
        Lamp(3.0, 2.0, 2.6, Surface("Luminaria", {1.0, 0.0, 1.0}));
        std::vector<std::pair<std::array<double, 4>, API_AttributeIndex>> quads;
        double x = 0.0;
        for (const auto& [label, rgb] : bands) {
            bandSurfaces[label] = ColourSurface("Solvane " + label + " lx", rgb);
            quads.push_back({{std::max(x, 0.05), 0.05, std::min(x + 2.0, 5.95), 3.95}, bandSurfaces[label]});
            x += 2.0;
        }
        Quads(quads, 0.75, maps);
        Quads({{{0, 0, 6, 4}, bandSurfaces[bands[0].first]}}, 0.01, maps); // the floor's map, seen beside it
        // The Zone's volume holds the room; the north wall's map faces the viewer; a window sill's map faces up at
        // 1.5 m in the east wall.
        Fixture::ElementSpec zone{.type = API_ZoneID, .layer = Fixture::AddLayer("Zonas")};
        zone.fields["height"] = 2.8;
        Value polygon = Value::MakeObject();
        polygon["coords"] = Value(Value::Array{Point(0, 0), Point(6, 0), Point(6, 4), Point(0, 4), Point(0, 0)});
        polygon["pends"] = Value(Value::Array{0, 5});
        zone.memo = Value::MakeObject();
        zone.memo["polygon"] = polygon;
        Fixture::AddElement(zone);
        Morph(
            {{{{0.0, 3.99, 0.8}, {6.0, 3.99, 0.8}, {6.0, 3.99, 2.7}, {0.0, 3.99, 2.7}}, bandSurfaces[bands[1].first]},
             {{{5.99, 1.0, 1.5}, {6.19, 1.0, 1.5}, {6.19, 2.5, 1.5}, {5.99, 2.5, 1.5}}, bandSurfaces[bands[0].first]}},
            maps);
    }
    // The plan's legend as the calculation draws it at 1:100 (a paper millimetre is 0.1 m), its title at (20, 10):
    // the bands' boxes and ranges, the highest first.
    void PlanLegend(const std::vector<std::pair<std::string, V3>>& rows) {
        const double f = 0.1, x = 20.0, y = 10.0;
        auto text = [&](double tx, double ty, const std::string& content) {
            Fixture::ElementSpec spec{.type = API_TextID};
            API_Element e;
            API_TextType t;
            t.x = tx, t.y = ty, t.anchor = 6;
            ElementFields::SetText(e, t);
            spec.fields = e.fields;
            spec.memo = Value::MakeObject();
            ElementFields::SetParagraphs(spec.memo, {GS::Utf8ToUtf16(content), {}});
            Fixture::AddElement(spec);
        };
        text(x, y - 3.5 * f, "Ilumin\xC3\xA2ncia (lx)");
        double top = -5.5;
        for (const auto& [label, rgb] : rows) {
            Fixture::ElementSpec spec{.type = API_HatchID};
            API_Element e;
            API_HatchType h;
            h.useRgb = true;
            h.rgb = rgb;
            ElementFields::SetHatch(e, h);
            spec.fields = e.fields;
            spec.memo = Value::MakeObject();
            const double bottom = y + (top - 4.0) * f;
            ElementFields::SetPolygon(
                spec.memo,
                {{{x, bottom}, {x + 8 * f, bottom}, {x + 8 * f, bottom + 4 * f}, {x, bottom + 4 * f}, {x, bottom}},
                 {0, 5},
                 {}});
            Fixture::AddElement(spec);
            text(x + 10 * f, bottom + 0.6 * f, label);
            top -= 5.0;
        }
    }
    // The middle of a band's box: the legend stands 60 mm wide at the right edge, the plan's layout half as large
    // again (boxes 8 x 4, rows 5 apart from 5.5 under the top), from 10 mm below the top.
    std::array<int, 3> LegendBox(const Picture& picture, int row) const {
        const double left = picture.Width() / ppm - 60.0;
        return picture.At(int((left + 4.0 * 1.5) * ppm), int((10.0 + (5.5 + 5.0 * row + 2.0) * 1.5) * ppm));
    }
    // Dark pixels where the legend's title stands.
    int TitleInk(const Picture& picture) const {
        const double left = picture.Width() / ppm - 60.0;
        int ink = 0;
        for (int y = int(10.0 * ppm); y < int(16.0 * ppm); ++y)
            for (int x = int(left * ppm); x < int((left + 20.0) * ppm); ++x) {
                const auto c = picture.At(x, y);
                ink += c[0] + c[1] + c[2] < 300 ? 1 : 0;
            }
        return ink;
    }
    Host::Render::Request WithoutMaps() const {
        Host::Render::Request request;
        GS::HashTable<API_AttributeIndex, API_LayerStat> states;
        states[maps] = {0x0001, 0};
        request.layerStates = states;
        return request;
    }
    static constexpr V3 Low{0.1, 0.3, 0.9}, Middle{0.85, 0.8, 0.1}, High{0.9, 0.2, 0.1};
    API_AttributeIndex maps = 0;
    std::map<std::string, API_AttributeIndex> bandSurfaces;
};

TEST_F(CutAwayTest, WorkPlaneMapShowsThroughTheNearWallsAndTheCeiling) {
    const auto picture = Render("sala.png");
    // The map in its own colours, unshaded, where the ceiling would hide it.
    EXPECT_TRUE(Exactly(ColourAt(*picture, {1.0, 1.5, 0.75}), Low)) << Text(ColourAt(*picture, {1.0, 1.5, 0.75}));
    EXPECT_TRUE(Exactly(ColourAt(*picture, {3.0, 3.0, 0.75}), Middle)) << Text(ColourAt(*picture, {3.0, 3.0, 0.75}));
    // Behind the south wall's upper part, (3, -0.1, 2.5), lies the map at (5.14, 2.04, 0.75); the wall is cut just
    // above the work plane, not above the sill: behind (3, -0.1, 1.0) lies the map at (3.31, 0.21, 0.75).
    EXPECT_TRUE(Exactly(ColourAt(*picture, {3.0, -0.1, 2.5}), High)) << Text(ColourAt(*picture, {3.0, -0.1, 2.5}));
    EXPECT_TRUE(Exactly(ColourAt(*picture, {3.0, -0.1, 1.0}), Middle)) << Text(ColourAt(*picture, {3.0, -0.1, 1.0}));
    // The near wall stands up to the work plane, though the floor's map beside the work plane lies lower.
    EXPECT_TRUE(ShadedGrey(ColourAt(*picture, {3.0, -0.1, 0.5}))) << Text(ColourAt(*picture, {3.0, -0.1, 0.5}));
    // The map on the far wall, within the Zone's volume, stays.
    EXPECT_TRUE(Exactly(ColourAt(*picture, {1.0, 3.99, 2.2}), Middle)) << Text(ColourAt(*picture, {1.0, 3.99, 2.2}));
    // The lamp stays whole, and so does the far wall, which hides no map.
    const auto lamp = ColourAt(*picture, {3.0, 2.0, 2.7});
    EXPECT_TRUE(lamp[0] > 120 && lamp[2] > 120 && lamp[1] < 40) << Text(lamp);
    const auto farWall = ColourAt(*picture, {1.0, 4.0, 2.85});
    EXPECT_TRUE(farWall[0] > 80 && std::abs(farWall[0] - farWall[1]) < 4 && std::abs(farWall[1] - farWall[2]) < 4)
        << Text(farWall);

    // Without the maps the model is whole: walls and ceiling hide the room.
    const Host::Render::Request plain = WithoutMaps();
    const auto closed = Render("sala-sem-mapas.png", plain);
    for (const V3& p : {V3{1.0, 1.5, 0.75}, V3{3.0, 3.0, 0.75}}) {
        const auto c = ColourAt(*closed, p, plain);
        EXPECT_TRUE(std::abs(c[0] - c[1]) < 4 && std::abs(c[1] - c[2]) < 4 && c[0] > 80) << Text(c);
    }
}

// A second room east of the first, behind its east wall: that wall now stands before a map and is cut, and a map
// on it goes with it, though its piece at (5.99, 3.5 .. 4, 2.3 .. 2.8), facing west, stands before no map.
TEST_F(CutAwayTest, MapOnACutWallIsCutWithIt) {
    const V3 wallTop{6.1, 2.0, 3.0}, piece{5.99, 3.75, 2.55};
    // With one room the east wall, behind its work plane, stands whole.
    const auto before = Render("uma-sala.png");
    EXPECT_TRUE(ShadedGrey(ColourAt(*before, wallTop))) << Text(ColourAt(*before, wallTop));
    Quads({{{6.2, 0, 10, 4}, bandSurfaces["< 300"]}}, 0.75, maps);
    Morph({{{{5.99, 4.0, 2.3}, {5.99, 3.5, 2.3}, {5.99, 3.5, 2.8}, {5.99, 4.0, 2.8}}, bandSurfaces["300 a 500"]}},
          maps);
    const auto after = Render("duas-salas.png");
    EXPECT_FALSE(ShadedGrey(ColourAt(*after, wallTop))) << Text(ColourAt(*after, wallTop));
    EXPECT_FALSE(Exactly(ColourAt(*after, piece), Middle)) << Text(ColourAt(*after, piece));
}

// The legend beside the model: without a legend on the plan, one box per map surface, named as the surface, the
// project's latest surface first; no title, as nothing says what the colours measure.
TEST_F(CutAwayTest, LegendListsTheMapSurfacesWhenThePlanHasNoLegend) {
    const auto picture = Render("legenda.png");
    EXPECT_TRUE(Exactly(LegendBox(*picture, 0), High)) << Text(LegendBox(*picture, 0));
    EXPECT_TRUE(Exactly(LegendBox(*picture, 1), Middle)) << Text(LegendBox(*picture, 1));
    EXPECT_TRUE(Exactly(LegendBox(*picture, 2), Low)) << Text(LegendBox(*picture, 2));
    EXPECT_TRUE(Exactly(LegendBox(*picture, 3), {1, 1, 1})) << Text(LegendBox(*picture, 3));
    EXPECT_EQ(TitleInk(*picture), 0);

    // No maps shown, no legend: the picture is the model's alone.
    const auto plain = Render("sem-legenda.png", WithoutMaps());
    EXPECT_LT(plain->Width(), picture->Width() - int(55 * ppm));
}

// The plan's legend holds bands no map uses (here a top band "≥ 1000"): the 3D legend is the plan's, whole, with
// its title, though the isolines over the maps have a colour of their own that no box shows. A plan legend of
// other results is not taken: one whose boxes miss a band the maps use, and one with the maps' very colours (as
// many levels) but other ranges.
TEST_F(CutAwayTest, LegendIsThePlansWhenItShowsTheMapsBands) {
    const V3 top{0.5, 0.0, 0.5}, bottom{0.1, 0.1, 0.4};
    Fixture::ResetHost();
    ModelPictureTest::SetUp();
    Room({{"300 a 500", Middle}, {"500 a 1000", High}});
    const API_AttributeIndex isolines = ColourSurface("Solvane curva isolux", {0.08, 0.08, 0.08});
    Quads({{{1.9, 0.05, 2.1, 3.95}, isolines}, {{3.9, 0.05, 4.1, 3.95}, isolines}}, 0.753, maps);
    PlanLegend({{"\xE2\x89\xA5 1000", top}, {"500 a 1000", High}, {"300 a 500", Middle}, {"< 300", bottom}});
    const auto picture = Render("legenda-da-planta.png");
    for (int row = 0; row < 4; ++row) {
        const V3 want = std::array{top, High, Middle, bottom}[std::size_t(row)];
        EXPECT_TRUE(Exactly(LegendBox(*picture, row), want)) << row << ": " << Text(LegendBox(*picture, row));
    }
    EXPECT_GT(TitleInk(*picture), 20);

    for (const auto& rows :
         {std::vector<std::pair<std::string, V3>>{{"\xE2\x89\xA5 750", top}, {"300 a 750", Middle}, {"< 300", bottom}},
          std::vector<std::pair<std::string, V3>>{
              {"\xE2\x89\xA5 1000", top}, {"750 a 1000", High}, {"300 a 750", Middle}, {"< 300", bottom}}}) {
        SCOPED_TRACE(rows[1].first);
        Fixture::ResetHost();
        ModelPictureTest::SetUp();
        Room({{"300 a 500", Middle}, {"500 a 1000", High}});
        PlanLegend(rows);
        const auto other = Render("outra-legenda.png");
        EXPECT_TRUE(Exactly(LegendBox(*other, 0), High)) << Text(LegendBox(*other, 0));
        EXPECT_TRUE(Exactly(LegendBox(*other, 1), Middle)) << Text(LegendBox(*other, 1));
        EXPECT_TRUE(Exactly(LegendBox(*other, 2), {1, 1, 1})) << Text(LegendBox(*other, 2));
        EXPECT_EQ(TitleInk(*other), 0);
    }
}

// The SVG holds the same depth-buffered picture (6 pixels a millimetre) under vector outlines and legend: drawn
// by rsvg at the PNG's size, it matches the PNG.
TEST_F(CutAwayTest, SvgAndPdfCarryThePictureUnderTheOutlines) {
    Host::Render::Request request;
    request.model3D = true;
    request.pixelsPerMillimetre = 6.0;
    std::string error;
    const auto png = temp.root / "sala.png", svg = temp.root / "sala.svg", pdf = temp.root / "sala.pdf";
    ASSERT_TRUE(Host::Render::RenderToFile(request, png, Host::Render::Format::Png, error)) << error;
    ASSERT_TRUE(Host::Render::RenderToFile(request, svg, Host::Render::Format::Svg, error)) << error;
    ASSERT_TRUE(Host::Render::RenderToFile(request, pdf, Host::Render::Format::Pdf, error)) << error;
    const std::string text = TestSupport::ReadFile(svg);
    EXPECT_NE(text.find("<image"), std::string::npos);
    EXPECT_EQ(TestSupport::ReadFile(pdf).substr(0, 5), "%PDF-");

    Picture direct(png);
    ASSERT_NE(direct.pixels, nullptr);
    const auto result = TestSupport::DrawSvgLike(direct, svg, temp.root);
    ASSERT_EQ(result.status, 0) << result.err;
    Picture drawn(temp.root / "rsvg.png");
    ASSERT_NE(drawn.pixels, nullptr);
    ASSERT_EQ(drawn.Width(), direct.Width());
    double difference = 0.0, samples = 0.0;
    for (int y = 0; y < direct.Height(); y += 3)
        for (int x = 0; x < direct.Width(); x += 3) {
            const auto a = direct.At(x, y), b = drawn.At(x, y);
            for (int c = 0; c < 3; ++c)
                difference += std::abs(a[c] - b[c]);
            samples += 3.0;
        }
    EXPECT_LT(difference / samples, 2.0); // mean channel difference out of 255
}

} // namespace
