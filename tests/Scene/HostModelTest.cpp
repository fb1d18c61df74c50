// The stand-in host's 3D model of building elements, read the way the add-on reads it.

#include "SceneProject.hpp"

#include "LibraryParts/ElementMeshReader.hpp"
#include "LibraryParts/PolygonLoops.hpp"

#include "api/ElementBounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;

// Storeys sit at levels 0 and 3, so elements can be placed on the ground storey or the upper one.
class HostModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
    }

    // Reads an element's body the way the add-on does. When a materials map is passed, it also
    // fills that map for the polygons' material indices.
    A::ElementMesh Mesh(const API_Guid& guid, A::MeshMaterials* materials = nullptr) {
        A::ElementMesh mesh;
        EXPECT_EQ(A::ReadElementMesh(guid, mesh, materials), NoError);
        return mesh;
    }

    // Takes only the polygon's outer loop and fits a plane to it. The fitted normal's length grows
    // with the loop's area (twice the area, as the area test below uses), so it is divided out to
    // leave a unit vector.
    static A::Point3D UnitNormal(const A::ElementMesh& mesh, const A::MeshPolygon& polygon) {
        const auto loops = A::PolygonVertexLoops(mesh, polygon);
        std::vector<A::Point3D> ring;
        for (const auto index : loops.front())
            ring.push_back(mesh.points[size_t(index)]);
        const A::Point3D n = A::BestFitPlane(ring);
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        return {n.x / length, n.y / length, n.z / length};
    }
};

// A 6 m by 2.8 m wall gets a window with a 1.0 m sill and a door standing on the floor. The window
// becomes an inner loop on each side face. The door cuts into the outer boundary instead, which
// splits the bottom face in two and leaves three reveals rather than four.
TEST_F(HostModelTest, WallHasHolesForItsWindowAndANotchForItsDoor) {
    const API_Guid wall = AddWall(0, 0, 6, 0, 0.2, 2.8);
    AddOpening(API_WindowID, wall, 1.5, 1.2, 1.0, 1.0);
    AddOpening(API_DoorID, wall, 4.5, 0.9, 2.1, 0.0);
    const A::ElementMesh mesh = Mesh(wall);
    int sidesWithHole = 0;
    double leftArea = -1;
    for (const A::MeshPolygon& polygon : mesh.polygons) {
        const auto loops = A::PolygonVertexLoops(mesh, polygon);
        if (loops.size() == 2) {
            ++sidesWithHole;
            // Bridging joins the hole to the outer ring, so the single ring's fitted normal has
            // twice the net area as its length: 16.8 − 1.2 − 1.89 = 13.71 m².
            const std::vector<A::Point3D> ring = A::BridgePolygonHoles(mesh.points, loops);
            const A::Point3D n = A::BestFitPlane(ring);
            leftArea = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
        }
        EXPECT_LE(loops.size(), 2u);
    }
    EXPECT_EQ(sidesWithHole, 2);
    // 6 x 2.8 less the window (1.2 x 1.0) and the door (0.9 x 2.1).
    EXPECT_NEAR(leftArea, 16.8 - 1.2 - 1.89, 1e-9);
    // The two sides, top, two bottom pieces beside the door, two ends, four reveals of the window, three of the door.
    EXPECT_EQ(mesh.polygons.size(), 2u + 1 + 2 + 2 + 4 + 3);
}

// The window's glass takes the given 70% transparency. Polygons whose material is at least 20%
// transparent count as glass, and they are the pane's two faces with opposite normals along y,
// across the wall.
TEST_F(HostModelTest, WindowGlassIsAPaneOfTwoFacesThatLetsLightThrough) {
    const API_Guid wall = AddWall(0, 0, 4, 0, 0.2, 2.8);
    Value extra = Value::MakeObject();
    extra["glassTransparency"] = 70;
    const API_Guid window = AddOpening(API_WindowID, wall, 2.0, 1.2, 1.2, 0.9, extra);
    A::MeshMaterials materials;
    const A::ElementMesh mesh = Mesh(window, &materials);
    std::vector<const A::MeshPolygon*> glass;
    for (const A::MeshPolygon& polygon : mesh.polygons) {
        const auto found = materials.find(polygon.material);
        if (found != materials.end() && found->second.transparencyPercent >= 20)
            glass.push_back(&polygon);
    }
    ASSERT_EQ(glass.size(), 2u);
    EXPECT_DOUBLE_EQ(materials.at(glass[0]->material).transparencyPercent, 70.0);
    const A::Point3D n0 = UnitNormal(mesh, *glass[0]), n1 = UnitNormal(mesh, *glass[1]);
    EXPECT_NEAR(n0.y, -n1.y, 1e-12);
    EXPECT_NEAR(std::abs(n0.y), 1.0, 1e-12);
    // The frame takes the rest: jambs, sill and head around the pane.
    EXPECT_EQ(mesh.polygons.size(), 2u + 4 * 6);
}

// The expected boxes follow from the fields. A column at (2,2) of width 0.3 spans 1.85..2.15. A
// beam at level 2.6 with height 0.4 tops out at 3.0. A stair of 16 risers of 0.1875 m rises 3.0 m,
// and 16 treads of 0.28 m run 4.48 m along y. A mesh at level −0.5 with coordinate heights up to
// 0.4 and thickness 0.3 spans −0.8..−0.1.
TEST_F(HostModelTest, EveryBuildingElementHasBodiesAndBounds) {
    auto fields = [](std::initializer_list<std::pair<const char*, Value>> items) {
        Value v = Value::MakeObject();
        for (const auto& [k, value] : items)
            v[k] = value;
        return v;
    };
    const API_Guid wall = AddWall(0, 0, 5, 0, 0.2, 3.0);
    const API_Guid roof =
        AddElementWith(API_RoofID, fields({{"offset", 3.0}, {"thickness", 0.2}}), MemoPolygon({Rect(0, 0, 5, 4)}));
    struct Case {
        const char* name;
        API_Guid guid;
        API_Box3D box;
    };
    const Case cases[] = {
        {"column",
         AddElementWith(API_ColumnID, fields({{"x", 2.0}, {"y", 2.0}, {"width", 0.3}, {"height", 3.0}})),
         {1.85, 1.85, 0, 2.15, 2.15, 3.0}},
        {"beam",
         AddElementWith(API_BeamID, fields({{"begX", 0.0},
                                            {"begY", 1.0},
                                            {"endX", 5.0},
                                            {"endY", 1.0},
                                            {"width", 0.2},
                                            {"height", 0.4},
                                            {"level", 2.6}})),
         {0, 0.9, 2.6, 5, 1.1, 3.0}},
        {"shell",
         AddElementWith(API_ShellID, fields({{"begX", 0.0},
                                             {"begY", 0.0},
                                             {"endX", 0.0},
                                             {"endY", 6.0},
                                             {"radius", 2.0},
                                             {"thickness", 0.1},
                                             {"level", 3.0}})),
         {-2, 0, 3.0, 2, 6, 5.0}},
        {"mesh",
         AddElementWith(API_MeshID, fields({{"level", -0.5}, {"thickness", 0.3}}),
                        [] {
                            Value memo = Value::MakeObject();
                            memo["polygon"]["coords"] = Array({Array({0, 0, 0}), Array({4, 0, 0.4}), Array({4, 4, 0.2}),
                                                               Array({0, 4, 0}), Array({0, 0, 0})});
                            memo["polygon"]["pends"] = Array({0, 5});
                            return memo;
                        }()),
         {0, 0, -0.8, 4, 4, -0.1}},
        {"curtain wall",
         AddElementWith(
             API_CurtainWallID,
             fields(
                 {{"begX", 0.0}, {"begY", 4.0}, {"endX", 3.0}, {"endY", 4.0}, {"height", 2.8}, {"panelWidth", 1.5}})),
         {0, 3.95, 0, 3, 4.05, 2.8}},
        {"stair",
         AddElementWith(API_StairID, fields({{"x", 1.0},
                                             {"y", 0.0},
                                             {"width", 1.0},
                                             {"risers", 16},
                                             {"riser", 0.1875},
                                             {"tread", 0.28},
                                             {"angle", std::numbers::pi / 2}})),
         {0.5, 0, 0, 1.5, 4.48, 3.0}},
        {"railing",
         AddElementWith(API_RailingID, fields({{"begX", 0.0},
                                               {"begY", 2.0},
                                               {"endX", 2.4},
                                               {"endY", 2.0},
                                               {"height", 1.1},
                                               {"postSize", 0.04},
                                               {"railSize", 0.06}})),
         {0, 1.97, 0, 2.4, 2.03, 1.1}},
        {"window", AddOpening(API_WindowID, wall, 2.5, 1.0, 1.2, 1.0), {2.0, -0.035, 1.0, 3.0, 0.035, 2.2}},
        {"door", AddOpening(API_DoorID, wall, 4.0, 0.8, 2.1, 0.0), {3.6, -0.035, 0, 4.4, 0.035, 2.1}},
        {"skylight",
         AddElementWith(API_SkylightID, fields({{"roof", std::string(roof.ToUniString().ToCStr())},
                                                {"x", 2.5},
                                                {"y", 2.0},
                                                {"width", 1.0},
                                                {"length", 0.8}})),
         {2.0, 1.6, 3.0, 3.0, 2.4, 3.303}}, // the pane lies on the kerb
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        API_Box3D box;
        ASSERT_EQ(HostCalcElementBounds(c.guid, &box), NoError);
        EXPECT_NEAR(box.xMin, c.box.xMin, 1e-9);
        EXPECT_NEAR(box.yMin, c.box.yMin, 1e-9);
        EXPECT_NEAR(box.zMin, c.box.zMin, 1e-9);
        EXPECT_NEAR(box.xMax, c.box.xMax, 1e-9);
        EXPECT_NEAR(box.yMax, c.box.yMax, 1e-9);
        EXPECT_NEAR(box.zMax, c.box.zMax, 1e-9);
        // Every element in the table must yield a closed body of at least six faces, not just
        // bounds.
        EXPECT_GE(Mesh(c.guid).polygons.size(), 6u);
    }
    // The skylight cuts its hole through the roof: top and bottom faces have one each.
    int roofFacesWithHole = 0;
    const A::ElementMesh roofMesh = Mesh(roof);
    for (const A::MeshPolygon& polygon : roofMesh.polygons)
        roofFacesWithHole += A::PolygonVertexLoops(roofMesh, polygon).size() == 2;
    EXPECT_EQ(roofFacesWithHole, 2);
}

// The wall on the hidden layer still reports bounds, but reading its mesh fails.
TEST_F(HostModelTest, ElementOnAHiddenLayerHasBoundsButNoBodies) {
    const API_AttributeIndex hidden = Fixture::AddLayer("Oculta", 0x0001);
    const API_Guid wall = AddWall(0, 0, 3, 0, 0.2, 2.8, 0, hidden);
    API_Box3D box;
    EXPECT_EQ(HostCalcElementBounds(wall, &box), NoError);
    A::ElementMesh mesh;
    EXPECT_NE(A::ReadElementMesh(wall, mesh, nullptr), NoError);
}

// Each field set would give an enormous or impossible body: 100000 risers, 1e9 m split into 0.01 m
// panels, posts every 0.001 m over 1e9 m, or a negative width. Each of them reports APIERR_NO3D
// instead.
TEST_F(HostModelTest, UnreasonableFieldsGiveNoBodyInsteadOfAHugeOne) {
    auto fields = [](std::initializer_list<std::pair<const char*, Value>> items) {
        Value v = Value::MakeObject();
        for (const auto& [k, value] : items)
            v[k] = value;
        return v;
    };
    const API_Guid guids[] = {
        AddElementWith(API_StairID, fields({{"risers", 100000}})),
        AddElementWith(API_CurtainWallID,
                       fields({{"begX", 0.0}, {"endX", 1e9}, {"height", 3.0}, {"panelWidth", 0.01}})),
        AddElementWith(API_RailingID, fields({{"begX", 0.0}, {"endX", 1e9}, {"postSpacing", 0.001}})),
        AddElementWith(API_ColumnID, fields({{"width", -1.0}, {"height", 3.0}})),
    };
    for (const API_Guid& guid : guids) {
        API_Box3D box;
        EXPECT_EQ(HostCalcElementBounds(guid, &box), APIERR_NO3D);
    }
}

} // namespace
