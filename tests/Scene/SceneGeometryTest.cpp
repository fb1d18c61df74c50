// Scene polygons and material rows collected around the calculated Zones.

#include "SceneProject.hpp"

#include "AddOn/GuidText.hpp"
#include "Simulation/SceneGeometry.hpp"

#include "api/Attributes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;
namespace S = Kandelor::Simulation;

// Each test starts from a new project with one storey at level 0, a white Surface with diffuse 90
// and the 4 × 3 m Zone "Sala" of height 2.8. SetUp leaves scene, rows and log as they are, so
// tests that call SetUp again in a loop clear those three themselves.
class SceneGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Value white = Value::MakeObject();
        white["surfaceRGB"] = Array({1.0, 1.0, 1.0});
        white["transparency"] = 0;
        white["diffuse"] = 90;
        whiteSurface = Fixture::AddAttribute(API_MaterialID, "Pintura branca", white);
        AddZone("Sala", {Rect(0, 0, 4, 3)}, 2.8);
    }

    // Collects around every Zone of the project at a work plane of 0.75 m. A failed ASSERT here
    // returns only from Collect, not from the calling test.
    void Collect(const std::set<API_Guid>& excluded = {}) {
        std::vector<A::ProjectZone> zones = A::ReadAllZones();
        ASSERT_EQ(zones.size(), 1u);
        A::CollectSceneGeometry(zones, excluded, 0.75, scene, rows, log);
    }

    // Returns a pointer into rows, or nullptr when no row has the key. The pointer is good only
    // until rows is changed.
    const S::SurfaceReflectance* Row(const std::string& key) const {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.key == key; });
        return it == rows.end() ? nullptr : &*it;
    }

    // Each polygon's material is an index into rows, so a polygon's row key is found by looking it
    // up there.
    std::vector<const S::ScenePolygon*> PolygonsOf(const std::string& key) const {
        std::vector<const S::ScenePolygon*> found;
        for (const S::ScenePolygon& p : scene.polygons)
            if (rows[size_t(p.material)].key == key)
                found.push_back(&p);
        return found;
    }

    // Set in SetUp. Tests pass it to AddWall to give walls the white Surface.
    API_AttributeIndex whiteSurface = 0;
    S::Scene scene;
    std::vector<S::SurfaceReflectance> rows;
    std::vector<std::string> log;
};

// Neither slab has a Surface, so each face gets a row by the way it faces: floor, ceiling or wall.
TEST_F(SceneGeometryTest, FacesWithoutSurfaceTakeTheirRowFromOrientation) {
    AddSlab(Rect(0, 0, 4, 3), -0.2, 0.2);
    AddSlab(Rect(0, 0, 4, 3), 2.8, 0.2);
    Collect();
    const S::SurfaceReflectance* floor = Row("orientacao:piso");
    const S::SurfaceReflectance* ceiling = Row("orientacao:teto");
    const S::SurfaceReflectance* wall = Row("orientacao:parede");
    ASSERT_TRUE(floor && ceiling && wall);
    EXPECT_EQ(floor->name, "(sem Superficie) piso");
    EXPECT_DOUBLE_EQ(floor->used.reflectance, 0.2);
    EXPECT_DOUBLE_EQ(ceiling->used.reflectance, 0.7);
    EXPECT_DOUBLE_EQ(wall->used.reflectance, 0.5);
    EXPECT_EQ(floor->origin, S::OriginOrientation);
    // Horizontal faces split at the work plane: both faces of the floor slab are floor, both of the ceiling slab
    // ceiling.
    EXPECT_NEAR(floor->area, 2 * 12.0, 1e-9);
    EXPECT_NEAR(ceiling->area, 2 * 12.0, 1e-9);
    // Two slabs of six faces each give 12 faces. The three rows are floor, wall and ceiling, and
    // the slabs' sides take the wall row.
    EXPECT_EQ(log.front(), "geometria: 2 elemento(s), 12 face(s) (0 com aberturas), 3 superficie(s)");
    EXPECT_EQ(log.back(), "12 face(s) sem Superficie: refletancia pela orientacao (piso 20%, parede 50%, teto 70%)");
}

// Both walls use the white Surface, so they share one row. Its reflectance 0.9 comes from diffuse
// 90 on a white colour.
TEST_F(SceneGeometryTest, WallsShareTheirSurfaceRowAndOnlyInnerFacesAreInterior) {
    AddWall(0, -0.1, 4, -0.1, 0.2, 2.8, whiteSurface);
    AddWall(4.1, 0, 4.1, 3, 0.2, 2.8, whiteSurface);
    Collect();
    const S::SurfaceReflectance* row = Row("sup:Pintura branca");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(row->name, "Pintura branca");
    EXPECT_TRUE(row->colourKnown);
    EXPECT_DOUBLE_EQ(row->used.reflectance, 0.9);
    // Sides, top and bottom, ends of the 4 m and the 3 m wall.
    EXPECT_NEAR(row->area, (2 * 11.2 + 1.6 + 1.12) + (2 * 8.4 + 1.2 + 1.12), 1e-9);
    int interior = 0;
    for (const S::ScenePolygon& p : scene.polygons)
        interior += !p.exteriorFace;
    // Each wall's face towards the room, its top (no: it looks up, out of the Zone) and nothing else.
    EXPECT_EQ(interior, 2);
}

// Five walls, each kept out for its own reason except one. The first is on the "Solvane - " layer,
// the second on a hidden layer and the third too far away. The fourth is close enough to stay, and
// the fifth is excluded by its guid. Only the near wall at x = 4.9 remains.
TEST_F(SceneGeometryTest, OwnLayersHiddenLayersFarElementsAndLuminairesStayOut) {
    const API_AttributeIndex own = Fixture::AddLayer("Solvane - Isolux");
    const API_AttributeIndex hidden = Fixture::AddLayer("Oculta", APILay_Hidden);
    AddWall(0, -0.1, 4, -0.1, 0.2, 2.8, 0, own);
    const API_Guid hiddenWall = AddWall(0, 3.1, 4, 3.1, 0.2, 2.8, 0, hidden);
    // Its 0.2 m thickness spans x 5.2 to 5.4, so it begins 1.2 m past the Zone's edge at x = 4.
    AddWall(5.3, 0, 5.3, 3, 0.2, 2.8);                       // its box starts 1.2 m beyond the Zone
    const API_Guid near = AddWall(4.9, 0, 4.9, 3, 0.2, 2.8); // within 0.8 m
    const API_Guid excluded = AddWall(-0.1, 0, -0.1, 3, 0.2, 2.8);
    Collect({excluded});
    // The third log line is not checked here.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "geometria: 1 elemento(s), 6 face(s) (0 com aberturas), 3 superficie(s)");
    EXPECT_EQ(log[1], "1 elemento(s) do proprio Solvane (camadas \"Solvane - ...\") fora da cena");
    EXPECT_EQ(log[3], "1 elemento(s) em camada oculta ou travada ficaram fora da cena");
    // The near wall spans x 4.8 to 5.0, so each kept vertex has x of at least 4.7.
    for (const S::ScenePolygon& p : scene.polygons)
        for (const S::Point3D& v : p.vertices)
            EXPECT_GE(v.x, 4.7);
    (void)near;
    (void)hiddenWall;
}

// A 70 % transparency becomes a glass row with transmittance 0.7.
TEST_F(SceneGeometryTest, WallWithWindowGivesGlassRowAndFacesWithOpenings) {
    Value glass = Value::MakeObject();
    glass["surfaceRGB"] = Array({0.7, 0.8, 0.9});
    glass["transparency"] = 70;
    const API_AttributeIndex glassSurface = Fixture::AddAttribute(API_MaterialID, "Vidro claro", glass);
    const API_Guid wall = AddWall(0, -0.1, 4, -0.1, 0.2, 2.8, whiteSurface);
    Value extra = Value::MakeObject();
    extra["glassSurface"] = glassSurface;
    AddOpening(API_WindowID, wall, 2.0, 1.2, 1.2, 0.9, extra);
    Collect();
    const S::SurfaceReflectance* row = Row("sup:Vidro claro");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->used.glass);
    EXPECT_DOUBLE_EQ(row->used.transmittance, 0.7);
    // The glass row holds two polygons.
    EXPECT_EQ(PolygonsOf("sup:Vidro claro").size(), 2u);
    // The wall's two long faces are cut by the opening.
    EXPECT_NE(log.front().find("(2 com aberturas)"), std::string::npos);
}

// Vertex 6 is made huge and the box is then turned by 45 degrees. The new x is 1.5e308 · 0.707 +
// 1.5e308 · 0.707 ≈ 2.1e308, past the largest finite double (about 1.8e308), so it becomes
// infinite.
TEST_F(SceneGeometryTest, ElementWithNonFiniteCoordinatesIsLeftOutAndNamed) {
    // Turned by 45 degrees, a far vertex overflows to infinity while the rest of the body lies in the room.
    const API_Guid guid = AddBoxObject(2.0, 1.5, 0.0, 0.4);
    Value& vertices = Host::FindElement(guid)->fields["mesh3d"]["vertices"];
    vertices.MutableArray()[6] = Array({1.5e308, -1.5e308, 0.4});
    Host::FindElement(guid)->fields["angle"] = std::numbers::pi / 4;
    Collect();
    // One bad vertex drops the whole element. The log first names the element by guid, then gives
    // a summary with zero counts.
    EXPECT_TRUE(scene.polygons.empty());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "elemento " + A::GuidText(guid) + " fora da cena: coordenadas nao finitas no modelo 3D");
    EXPECT_EQ(log[1], "geometria: 0 elemento(s), 0 face(s) (0 com aberturas), 0 superficie(s)");
}

// The bound is 10 000 km, which is 1e7 m. 1.0000001e7 lies just beyond it and 9e6 inside.
TEST_F(SceneGeometryTest, SurfacesBeyondTenThousandKilometresAreLeftOutAndNamed) {
    // A ceiling slab over the room with one far corner: its faces would reach into the room's box and take the
    // light the real ceiling gets. Survey coordinates just inside the bound are geometry like any other.
    struct Case {
        const char* name;
        double farCorner;
        bool inScene;
    } cases[] = {{"1e150 m", 1e150, false}, {"just past 10 000 km", 1.0000001e7, false}, {"9 000 km", 9e6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp starts a new project for each case. The members still hold the last case's
        // results, so they are cleared next.
        SetUp();
        scene = {}, rows.clear(), log.clear();
        const API_Guid slab = AddSlab({{0, 0}, {4, 0}, {c.farCorner, c.farCorner}, {0, 3}}, 2.8, 0.2);
        Collect();
        if (c.inScene) {
            // The slab's top and bottom (ceiling) and its four sides (wall).
            EXPECT_EQ(log[0], "geometria: 1 elemento(s), 6 face(s) (0 com aberturas), 2 superficie(s)");
            EXPECT_EQ(scene.polygons.size(), 6u);
            continue;
        }
        EXPECT_TRUE(scene.polygons.empty());
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "elemento " + A::GuidText(slab) +
                              " fora da cena: coordenadas a mais de 10000 km da origem do projeto no modelo 3D");
        EXPECT_EQ(log[1], "geometria: 0 elemento(s), 0 face(s) (0 com aberturas), 0 superficie(s)");
    }
}

// The Zone's third corner is at y = 2e7 m, twice the bound. The Zone is dropped when it is read,
// and only its guid is logged.
TEST_F(SceneGeometryTest, AZoneBeyondTenThousandKilometresIsNamedAndLeftOut) {
    const API_Guid far = AddZone("Longe", {{{0, 0}, {4, 0}, {4, 2e7}, {0, 3}}}, 2.8);
    Fixture::Select({far});
    std::vector<std::string> zoneLog;
    EXPECT_TRUE(A::ZonesForCalculation(zoneLog).empty());
    EXPECT_EQ(zoneLog, std::vector<std::string>{"zona " + A::GuidText(far) + " ignorada: poligono nao lido"});
}

// The bound holds on both sides of each axis: a far point west, south or below the origin is as far as one east,
// north or above it. Survey coordinates just inside stay geometry like any other.
TEST_F(SceneGeometryTest, SurfacesAndZonesBeyondTheBoundOnEitherSideOfEachAxisAreLeftOut) {
    // Just past 1e7 m and just inside it, tried for every case.
    constexpr double past = 1.0000001e7, inside = 9.99e6;
    using Outline = std::vector<std::pair<double, double>>;
    // The room's ceiling with one far corner pulled out along an axis, or a slab reaching far above or below it.
    struct Case {
        const char* name;
        // Builds the plan outline for a given far distance. Plan directions use this.
        std::function<Outline(double)> outline;
        // Gives the slab's level and thickness for a given far distance. Vertical directions use
        // this.
        std::function<std::pair<double, double>(double)> offsetAndThickness;
    };
    const auto ceiling = [](double) { return std::pair{2.8, 0.2}; };
    const Case cases[] = {
        {"east",
         [](double f) {
             return Outline{{0, 0}, {4, 0}, {f, 1.5}, {4, 3}, {0, 3}};
         },
         ceiling},
        {"west",
         [](double f) {
             return Outline{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {-f, 1.5}};
         },
         ceiling},
        {"north",
         [](double f) {
             return Outline{{0, 0}, {4, 0}, {4, 3}, {2, f}, {0, 3}};
         },
         ceiling},
        {"south",
         [](double f) {
             return Outline{{0, 0}, {2, -f}, {4, 0}, {4, 3}, {0, 3}};
         },
         ceiling},
        {"above", [](double) { return Rect(0, 0, 4, 3); },
         [](double f) {
             // The top face reaches 2.8 + (f − 2.8) = f.
             return std::pair{2.8, f - 2.8};
         }},
        {"below", [](double) { return Rect(0, 0, 4, 3); },
         [](double f) {
             // The slab spans from −f up to −f + f + 2.8 = 2.8.
             return std::pair{-f, f + 2.8};
         }},
    };
    for (const Case& c : cases)
        for (const double far : {past, inside}) {
            // far takes exactly the two constants, so comparing with == is exact.
            SCOPED_TRACE(std::string(c.name) + (far == past ? " past the bound" : " inside the bound"));
            SetUp();
            scene = {}, rows.clear(), log.clear();
            const auto [offset, thickness] = c.offsetAndThickness(far);
            const API_Guid slab = AddSlab(c.outline(far), offset, thickness);
            Collect();
            ASSERT_FALSE(log.empty());
            if (far == inside) {
                // rfind with position 0 is 0 only when log[0] starts with this text.
                EXPECT_EQ(log[0].rfind("geometria: 1 elemento(s), ", 0), 0u) << log[0];
                EXPECT_FALSE(scene.polygons.empty());
                continue;
            }
            EXPECT_TRUE(scene.polygons.empty());
            // Past the bound, the message is the same whichever side or axis the far point lies
            // on.
            EXPECT_EQ(log[0], "elemento " + A::GuidText(slab) +
                                  " fora da cena: coordenadas a mais de 10000 km da origem do projeto no modelo 3D");
        }
    // A Zone's outline: on each side of each plan axis.
    const std::function<Outline(double)> zones[] = {
        [](double f) {
            return Outline{{0, 0}, {4, 0}, {f, 1.5}, {4, 3}, {0, 3}};
        },
        [](double f) {
            return Outline{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {-f, 1.5}};
        },
        [](double f) {
            return Outline{{0, 0}, {4, 0}, {4, 3}, {2, f}, {0, 3}};
        },
        [](double f) {
            return Outline{{0, 0}, {2, -f}, {4, 0}, {4, 3}, {0, 3}};
        },
    };
    // The same four plan directions, now applied to a Zone's outline.
    for (std::size_t i = 0; i < std::size(zones); ++i)
        for (const double far : {past, inside}) {
            SCOPED_TRACE("zone outline " + std::to_string(i) + (far == past ? " past the bound" : " inside"));
            SetUp();
            const API_Guid zone = AddZone("Longe", {zones[i](far)}, 2.8);
            Fixture::Select({zone});
            std::vector<std::string> zoneLog;
            const auto read = A::ZonesForCalculation(zoneLog);
            if (far == inside) {
                EXPECT_EQ(read.size(), 1u);
                // Inside the bound, the Zone is read and nothing is logged.
                EXPECT_TRUE(zoneLog.empty());
                continue;
            }
            EXPECT_TRUE(read.empty());
            EXPECT_EQ(zoneLog, std::vector<std::string>{"zona " + A::GuidText(zone) + " ignorada: poligono nao lido"});
        }
}

// With no Zones, the wall is ignored. Nothing is collected and nothing is logged, not even the
// summary line.
TEST_F(SceneGeometryTest, NoZonesTouchesNothing) {
    AddWall(0, 0, 4, 0);
    A::CollectSceneGeometry({}, {}, 0.75, scene, rows, log);
    EXPECT_TRUE(scene.polygons.empty());
    EXPECT_TRUE(log.empty());
}

} // namespace
