#include "LibraryParts/ElementMeshReader.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/PolygonLoops.hpp"

#include "api/BodyBuilding.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include <cmath>

using namespace Kandelor::Archicad;
using Host::Value;

namespace {

// A tetrahedron mesh for an object's "mesh3d": four triangles, materials per polygon.
Value Tetra(double offset, std::vector<int> materials, int bodyMaterial = -1) {
    Value mesh = Value::MakeObject();
    mesh["vertices"] =
        Value(Value::Array{Value(Value::Array{offset, 0.0, 0.0}), Value(Value::Array{offset + 1, 0.0, 0.0}),
                           Value(Value::Array{offset, 1.0, 0.0}), Value(Value::Array{offset, 0.0, 1.0})});
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (int f = 0; f < 4; ++f) {
        Value p = Value::MakeObject();
        p["loops"] = Value(Value::Array{Value(Value::Array{faces[f][0], faces[f][1], faces[f][2]})});
        p["material"] = materials[static_cast<size_t>(f)];
        mesh["polygons"].Push(p);
    }
    Value glass = Value::MakeObject();
    glass["name"] = "vidro";
    glass["transparency"] = 30.0;
    Value metal = Value::MakeObject();
    metal["name"] = "metal";
    Value surface = Value::MakeObject();
    surface["surface"] = 7;
    mesh["materials"] = Value(Value::Array{glass, metal, surface});
    mesh["bodyMaterial"] = bodyMaterial;
    return mesh;
}

API_Guid AddObject(Value mesh, double x = 0, double angle = 0) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_ObjectID;
    spec.fields["x"] = x;
    spec.fields["angle"] = angle;
    spec.fields["mesh3d"] = std::move(mesh);
    return Host::Fixture::AddElement(spec);
}

class ElementMeshReader : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Fixture::ResetHost();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Terreo");
        Host::Fixture::AddStorey(1, 3.0, "Superior");
    }
};

} // namespace

TEST_F(ElementMeshReader, ThreeBodiesAreShiftedAndMaterialsNumbered) {
    const API_Guid guid = AddObject(
        Value(Value::Array{Tetra(0, {0, 0, 1, 2}), Tetra(2, {-1, 1, -1, -1}, 0), Tetra(4, {-1, -1, -1, -1})}));
    ElementMesh mesh;
    MeshMaterials table;
    ASSERT_EQ(ReadElementMesh(guid, mesh, &table), NoError);
    EXPECT_EQ(mesh.points.size(), 12u);
    EXPECT_EQ(mesh.edges.size(), 18u);
    ASSERT_EQ(mesh.polygons.size(), 12u);
    // The second body's references are shifted by the first body's six edges.
    EXPECT_GT(std::abs(mesh.polygons[4].edgeRefs[0]), 6);
    EXPECT_EQ(mesh.edges[6].v1, 4);
    // Materials: glass 1000000 shared by two polygons, metal 1000001, project surface 7; body material for
    // polygons without their own; -1 with neither.
    EXPECT_EQ(mesh.polygons[0].material, 1000000);
    EXPECT_EQ(mesh.polygons[1].material, 1000000);
    EXPECT_EQ(mesh.polygons[2].material, 1000001);
    EXPECT_EQ(mesh.polygons[3].material, 7);
    // Each mesh of the element brings its own host materials.
    EXPECT_EQ(mesh.polygons[4].material, 1000002);
    EXPECT_EQ(mesh.polygons[5].material, 1000003);
    EXPECT_EQ(mesh.polygons[8].material, -1);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[1000000].name, "vidro");
    EXPECT_EQ(table[1000000].transparencyPercent, 30.0);

    // A second call numbers from 1000000 again and replaces the entry; without a table such materials are -1.
    const API_Guid other = AddObject(Tetra(0, {1, 1, 1, 1}));
    ASSERT_EQ(ReadElementMesh(other, mesh, &table), NoError);
    EXPECT_EQ(mesh.polygons[0].material, 1000000);
    EXPECT_EQ(table[1000000].name, "metal");
    ASSERT_EQ(ReadElementMesh(other, mesh, nullptr), NoError);
    EXPECT_EQ(mesh.polygons[0].material, -1);
}

TEST_F(ElementMeshReader, BodiesAreTransformedIntoModelCoordinates) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.storey = 1;
    spec.fields["x"] = 2.0;
    spec.fields["y"] = 1.0;
    spec.fields["level"] = 0.5;
    spec.fields["angle"] = 3.141592653589793 / 2;
    spec.fields["mesh3d"] = Tetra(0, {-1, -1, -1, -1});
    ElementMesh mesh;
    ASSERT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), mesh, nullptr), NoError);
    // (1, 0, 0) turned a quarter and moved: (2, 2, 3.5).
    EXPECT_NEAR(mesh.points[1].x, 2.0, 1e-12);
    EXPECT_NEAR(mesh.points[1].y, 2.0, 1e-12);
    EXPECT_NEAR(mesh.points[1].z, 3.5, 1e-12);
    const double m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Point3D p = TransformPoint(m, 1, 1, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 26);
    EXPECT_EQ(p.z, 42);
}

TEST_F(ElementMeshReader, ElementsWithoutGeometryAndUnknownElements) {
    Value empty = Tetra(0, {-1, -1, -1, -1});
    for (Value& p : empty["polygons"].MutableArray())
        p["loops"] = Value::MakeArray();
    ElementMesh mesh;
    EXPECT_EQ(ReadElementMesh(AddObject(empty), mesh, nullptr), APIERR_NO3D);
    EXPECT_FALSE(mesh.points.empty()); // points and edges came, polygons did not
    EXPECT_EQ(ReadElementMesh(GS::NewGuid(), mesh, nullptr), APIERR_BADID);
    Host::Fixture::ElementSpec line;
    line.type = API_LineID;
    EXPECT_EQ(ReadElementMesh(Host::Fixture::AddElement(line), mesh, nullptr), APIERR_NO3D);
}

// Numbers at the ends of the 64-bit range in a project file leave their polygon (or the Morph) out; they never
// wrap round into indices.
TEST_F(ElementMeshReader, ExtremeIndicesInStoredMeshesAreRefused) {
    Value mesh = Tetra(0, {-1, -1, -1, -1});
    mesh["polygons"].MutableArray()[0]["loops"] = Value(Value::Array{Value(Value::Array{0, INT64_MAX, 1})});
    mesh["polygons"].MutableArray()[1]["loops"] = Value(Value::Array{Value(Value::Array{0, INT64_MIN, 1})});
    ElementMesh read;
    ASSERT_EQ(ReadElementMesh(AddObject(mesh), read, nullptr), NoError);
    EXPECT_EQ(read.polygons.size(), 2u);

    Value body = Value::MakeObject();
    body["vertices"] = Value(Value::Array{Value(Value::Array{0.0, 0.0, 0.0}), Value(Value::Array{1.0, 0.0, 0.0}),
                                          Value(Value::Array{0.0, 1.0, 0.0})});
    body["edges"] =
        Value(Value::Array{Value(Value::Array{0, 1}), Value(Value::Array{1, 2}), Value(Value::Array{2, 0})});
    Value polygon = Value::MakeObject();
    polygon["edges"] = Value(Value::Array{1, 2, INT64_MIN});
    body["polygons"] = Value(Value::Array{polygon});
    Host::Fixture::ElementSpec spec;
    spec.type = API_MorphID;
    spec.memo = Value::MakeObject();
    spec.memo["body"] = body;
    EXPECT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), read, nullptr), APIERR_NO3D);
}

TEST_F(ElementMeshReader, SlabWithOpeningGivesClosedBodyWithHoledFaces) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_SlabID;
    spec.storey = 1;
    spec.fields["offset"] = -0.2;
    spec.fields["thickness"] = 0.2;
    spec.fields["surface"] = 3;
    Value polygon = Value::MakeObject();
    for (auto [x, y] :
         {std::pair{0.0, 0.0}, std::pair{4.0, 0.0}, std::pair{4.0, 3.0}, std::pair{0.0, 3.0}, std::pair{0.0, 0.0},
          std::pair{1.0, 1.0}, std::pair{2.0, 1.0}, std::pair{2.0, 2.0}, std::pair{1.0, 2.0}, std::pair{1.0, 1.0}})
        polygon["coords"].Push(Value(Value::Array{x, y}));
    polygon["pends"] = Value(Value::Array{0, 5, 10});
    spec.memo["polygon"] = polygon;
    ElementMesh mesh;
    ASSERT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), mesh, nullptr), NoError);
    EXPECT_EQ(mesh.points.size(), 16u);
    EXPECT_EQ(mesh.polygons.size(), 10u);
    for (const MeshPolygon& p : mesh.polygons)
        EXPECT_EQ(p.material, 3);
    // Every edge used once each way: the body is closed.
    std::vector<int> forward(mesh.edges.size()), backward(mesh.edges.size());
    for (const MeshPolygon& p : mesh.polygons)
        for (int32_t r : p.edgeRefs)
            if (r != 0)
                (r > 0 ? forward : backward)[static_cast<size_t>(std::abs(r) - 1)]++;
    for (size_t e = 0; e < mesh.edges.size(); ++e)
        EXPECT_TRUE(forward[e] == 1 && backward[e] == 1) << e;
    // Triangulated, the top face covers the outline less the opening.
    const TriangleMesh tri = TriangulateElementMesh(mesh);
    double top = 0;
    for (const MeshTriangle& t : tri.triangles) {
        const Point3D &a = tri.vertices[t.a], &b = tri.vertices[t.b], &c = tri.vertices[t.c];
        if (a.z > 2.99 && b.z > 2.99 && c.z > 2.99)
            top += 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    EXPECT_NEAR(top, 12.0 - 1.0, 1e-9);
}

TEST_F(ElementMeshReader, WallBox) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_WallID;
    spec.fields["begX"] = 0.0;
    spec.fields["begY"] = 0.0;
    spec.fields["endX"] = 5.0;
    spec.fields["endY"] = 0.0;
    spec.fields["thickness"] = 0.2;
    spec.fields["height"] = 2.7;
    ElementMesh mesh;
    ASSERT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), mesh, nullptr), NoError);
    EXPECT_EQ(mesh.points.size(), 8u);
    EXPECT_EQ(mesh.edges.size(), 12u);
    EXPECT_EQ(mesh.polygons.size(), 6u);
    EXPECT_EQ(mesh.polygons[0].material, -1);
}

// A Morph body built through the host's body operations comes back from the 3D model at its storey's height.
TEST_F(ElementMeshReader, MorphBodyBuiltAndReadBack) {
    API_Body* body = nullptr;
    ASSERT_EQ(HostCreateBody(&body), NoError);
    std::vector<std::int32_t> edges;
    auto loop = [&](const std::vector<API_Coord3D>& ring) {
        std::vector<std::uint32_t> vertices;
        for (const API_Coord3D& p : ring) {
            std::uint32_t v = 0;
            ASSERT_EQ(HostAddBodyVertex(body, p, v), NoError);
            vertices.push_back(v);
        }
        for (size_t i = 0; i < vertices.size(); ++i) {
            std::int32_t e = 0;
            ASSERT_EQ(HostAddBodyEdge(body, vertices[i], vertices[(i + 1) % vertices.size()], e), NoError);
            edges.push_back(e);
        }
    };
    loop({{0, 0, 0.8}, {2, 0, 0.8}, {2, 2, 0.8}, {0, 2, 0.8}});
    edges.push_back(0);
    loop({{0.5, 0.5, 0.8}, {0.5, 1.5, 0.8}, {1.5, 1.5, 0.8}, {1.5, 0.5, 0.8}});
    std::int32_t normal = 0;
    EXPECT_EQ(HostAddBodyPolyNormal(body, {0, 0, 2}, normal), APIERR_BADPARS);
    ASSERT_EQ(HostAddBodyPolyNormal(body, {0, 0, 1}, normal), NoError);
    std::uint32_t polygon = 0;
    EXPECT_EQ(HostAddBodyPolygon(body, {1, 2, 3}, normal, 4, polygon), APIERR_BADPOLY); // does not close
    EXPECT_EQ(HostAddBodyPolygon(body, {1, 2, 3, 99}, normal, 4, polygon), APIERR_BADPOLY);
    std::int32_t edge = 0;
    EXPECT_EQ(HostAddBodyEdge(body, 0, 42, edge), APIERR_BADINDEX);
    ASSERT_EQ(HostAddBodyPolygon(body, edges, normal, 4, polygon), NoError);
    API_ElementMemo memo;
    ASSERT_EQ(HostFinishBody(body, &memo), NoError);
    EXPECT_EQ(HostDisposeBody(&body), NoError);
    EXPECT_EQ(body, nullptr);

    Host::Fixture::ElementSpec spec;
    spec.type = API_MorphID;
    spec.storey = 1;
    spec.memo = Value::MakeObject();
    spec.memo["body"] = memo.parts["body"];
    ElementMesh mesh;
    ASSERT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), mesh, nullptr), NoError);
    ASSERT_EQ(mesh.points.size(), 8u);
    EXPECT_NEAR(mesh.points[0].z, 3.8, 1e-12);
    ASSERT_EQ(mesh.polygons.size(), 1u);
    EXPECT_EQ(mesh.polygons[0].material, 4);
    const TriangleMesh tri = TriangulateElementMesh(mesh);
    double area = 0;
    for (const MeshTriangle& t : tri.triangles) {
        const Point3D &a = tri.vertices[t.a], &b = tri.vertices[t.b], &c = tri.vertices[t.c];
        area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    EXPECT_NEAR(area, 3.0, 1e-9);

    API_Body* empty = nullptr;
    ASSERT_EQ(HostCreateBody(&empty), NoError);
    API_ElementMemo none;
    EXPECT_EQ(HostFinishBody(empty, &none), APIERR_BADPOLY);
    HostDisposeBody(&empty);
}
