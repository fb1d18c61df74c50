#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/TriangleMesh.hpp"

#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace Kandelor::Archicad;

namespace {

// Every edge used exactly once forwards and once backwards.
bool Manifold(const ElementMesh& body) {
    std::vector<int> forward(body.edges.size()), backward(body.edges.size());
    for (const MeshPolygon& p : body.polygons)
        for (int32_t r : p.edgeRefs)
            (r > 0 ? forward : backward)[static_cast<size_t>(std::abs(r) - 1)]++;
    for (size_t e = 0; e < body.edges.size(); ++e)
        if (forward[e] != 1 || backward[e] != 1)
            return false;
    return true;
}

} // namespace

TEST(BuildElementMesh, ClosedMeshesGiveManifoldBodies) {
    for (const TriangleMesh& mesh : {Fixtures::Cube(), Fixtures::Sphere(12, 8)}) {
        uint64_t duplicates = 99;
        const ElementMesh body = BuildElementMesh(mesh, &duplicates);
        EXPECT_EQ(duplicates, 0u);
        EXPECT_TRUE(Manifold(body));
        // Euler: E = 3F / 2 for a closed triangle mesh.
        EXPECT_EQ(body.edges.size(), mesh.triangles.size() * 3 / 2);
        EXPECT_EQ(body.polygons.size(), mesh.triangles.size());
        for (const MeshEdge& e : body.edges)
            EXPECT_LT(e.v1, e.v2);
    }
}

TEST(BuildElementMesh, DuplicateEdgesAreCounted) {
    TriangleMesh same;
    same.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    same.triangles = {{0, 1, 2}, {0, 1, 3}}; // pair (0,1) twice forwards
    uint64_t duplicates = 0;
    ElementMesh body = BuildElementMesh(same, &duplicates);
    EXPECT_EQ(duplicates, 1u);
    EXPECT_EQ(body.edges.size(), 6u);

    TriangleMesh three = same;
    three.triangles = {{0, 1, 2}, {1, 0, 3}, {0, 1, 3}}; // forward, backward, forward again
    body = BuildElementMesh(three, &duplicates);
    EXPECT_EQ(duplicates, 1u);
    size_t pair01 = 0;
    for (const MeshEdge& e : body.edges)
        pair01 += e.v1 == 0 && e.v2 == 1;
    EXPECT_EQ(pair01, 2u);

    TriangleMesh none;
    none.vertices = same.vertices;
    body = BuildElementMesh(none, &duplicates);
    EXPECT_EQ(duplicates, 0u);
    EXPECT_EQ(body.points.size(), 4u);
    EXPECT_TRUE(body.edges.empty() && body.polygons.empty());
}

// Each use takes the first entry of its pair still free in its direction, however the directions alternate; a pair
// used by a fan of a hundred thousand triangles is shared as quickly as any other.
TEST(BuildElementMesh, PairUsedManyTimesTakesFirstFreeSlot) {
    const bool forward[] = {true, true, false, true, false, false, false};
    TriangleMesh fan;
    fan.vertices = {{0, 0, 0}, {1, 0, 0}};
    for (uint32_t t = 0; t < 7; ++t) {
        fan.vertices.push_back({0.5, 1.0 + t, 0});
        fan.triangles.push_back(forward[t] ? MeshTriangle{0, 1, t + 2} : MeshTriangle{1, 0, t + 2});
    }
    uint64_t duplicates = 0;
    const ElementMesh body = BuildElementMesh(fan, &duplicates);
    std::vector<int32_t> first;
    for (const MeshPolygon& p : body.polygons)
        first.push_back(p.edgeRefs[0]);
    EXPECT_EQ(first, (std::vector<int32_t>{1, 4, -1, 9, -4, -9, -16}));
    EXPECT_EQ(duplicates, 3u);

    TriangleMesh wide;
    wide.vertices = {{0, 0, 0}, {1, 0, 0}};
    for (uint32_t t = 0; t < 100000; ++t) {
        wide.vertices.push_back({0.5, 1.0 + t, 0});
        wide.triangles.push_back({0, 1, t + 2});
    }
    const ElementMesh many = BuildElementMesh(wide, &duplicates);
    EXPECT_EQ(duplicates, 99999u);
    EXPECT_EQ(many.edges.size(), 300000u);
    EXPECT_EQ(many.polygons.back().edgeRefs[0], 299998);
}

TEST(BuildElementMesh, ShortListsGiveDefaults) {
    TriangleMesh m = Fixtures::Cube();
    m.materials = {3};
    m.frames = {TextureFrameFromUv({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {1, 0}, {0, 1})};
    const ElementMesh body = BuildElementMesh(m);
    EXPECT_EQ(body.polygons[0].material, 3);
    EXPECT_EQ(body.polygons[1].material, -1);
    EXPECT_TRUE(body.polygons[0].textureFrame.valid);
    EXPECT_FALSE(body.polygons[1].textureFrame.valid);
}

TEST(TriangulateElementMesh, RoundTripOfClosedMeshAndFrames) {
    TriangleMesh m = Fixtures::Cube();
    m.frames.assign(1, TextureFrameFromUv({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {1, 0}, {0, 1}));
    const TriangleMesh back = TriangulateElementMesh(BuildElementMesh(m));
    EXPECT_EQ(back.triangles.size(), 12u);
    ASSERT_EQ(back.frames.size(), 12u); // one textured polygon gives frames to all
    EXPECT_TRUE(back.frames[0].valid);
    EXPECT_FALSE(back.frames[5].valid);
    const ElementMesh again = BuildElementMesh(back);
    EXPECT_EQ(again.edges.size(), 18u);
}

TEST(WeldTriangleMesh, MergesWithinCellNotBeyond) {
    const double um = 1e-6;
    struct Case {
        const char* name;
        double x0, x1;
        size_t vertices;
    };
    const Case cases[] = {
        {"same cell merges into first", 1.2 * um, 1.4 * um, 3},
        {"neighbouring cells stay apart though closer than tolerance", 1.4 * um, 1.6 * um, 4},
        {"far apart", 0.0, 5 * um, 4},
    };
    for (const Case& c : cases) {
        TriangleMesh m;
        m.vertices = {{c.x0, 0, 0}, {c.x1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        m.triangles = {{0, 2, 3}, {1, 2, 3}};
        const TriangleMesh w = WeldTriangleMesh(m, um);
        EXPECT_EQ(w.vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(w.vertices[0].x, c.x0) << c.name; // the first keeps its own coordinates
        EXPECT_TRUE(w.materials.empty() && w.frames.empty()) << c.name;
    }
}

TEST(WeldTriangleMesh, CollapsedAndInvalidTrianglesAreDropped) {
    TriangleMesh m;
    m.vertices = {{0, 0, 0}, {1e-8, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 2, 9}};
    m.materials = {1, 2, 3};
    const TriangleMesh w = WeldTriangleMesh(m, 1e-6);
    ASSERT_EQ(w.triangles.size(), 1u);
    EXPECT_EQ(w.materials, std::vector<int32_t>{2});
    const TriangleMesh same = WeldTriangleMesh(m, 0.0);
    EXPECT_EQ(same.triangles.size(), 3u);
}

TEST(WeldTriangleMesh, SplitSoupBecomesManifold) {
    // Every triangle with its own corners, as a model reader gives them.
    const TriangleMesh cube = Fixtures::Cube(0.3);
    TriangleMesh soup;
    for (const MeshTriangle& t : cube.triangles)
        AppendTriangle(soup, cube.vertices[t.a], cube.vertices[t.b], cube.vertices[t.c], -1, {});
    const TriangleMesh welded = WeldTriangleMesh(soup, 1e-6);
    EXPECT_EQ(welded.vertices.size(), 8u);
    uint64_t duplicates = 1;
    BuildElementMesh(welded, &duplicates);
    EXPECT_EQ(duplicates, 0u);
}

TEST(BuildTeveMesh, CubeSplitsVerticesPerTexturedFace) {
    // Cube as six quads.
    const TriangleMesh tri = Fixtures::Cube();
    ElementMesh quads;
    quads.points = tri.vertices;
    std::map<std::pair<int32_t, int32_t>, int32_t> edgeOf;
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        MeshPolygon p;
        for (int k = 0; k < 4; ++k) {
            const int32_t a = f[k], b = f[(k + 1) % 4];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto [it, inserted] = edgeOf.try_emplace(key, static_cast<int32_t>(quads.edges.size()) + 1);
            if (inserted)
                quads.edges.push_back({key.first, key.second, 0});
            p.edgeRefs.push_back(a < b ? it->second : -it->second);
        }
        quads.polygons.push_back(p);
    }
    const TeveMesh plain = BuildTeveMesh(quads);
    EXPECT_EQ(plain.mesh.points.size(), 8u);
    EXPECT_EQ(plain.mesh.edges.size(), 12u);
    for (const auto& uv : plain.uv)
        EXPECT_TRUE(uv.first == 0 && uv.second == 0);

    for (size_t f = 0; f < 6; ++f)
        quads.polygons[f].textureFrame =
            TextureFrameFromUv({0, 0, double(f)}, {1, 0, double(f)}, {0, 1, double(f)}, {0, 0}, {1, 0}, {0, 1});
    const TeveMesh teve = BuildTeveMesh(quads);
    EXPECT_EQ(teve.mesh.points.size(), 24u);
    EXPECT_EQ(teve.mesh.edges.size(), 24u);
    EXPECT_EQ(teve.mesh.polygons.size(), 6u);
}
