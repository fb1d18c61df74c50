#include "LibraryParts/TriangleMesh.hpp"

#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <climits>

using namespace Kandelor::Archicad;

namespace {

bool AllZero(const TextureFrame& f) {
    return !f.valid && f.origin.x == 0 && f.origin.y == 0 && f.origin.z == 0 && f.originU == 0 && f.originV == 0 &&
           f.gradU.x == 0 && f.gradU.y == 0 && f.gradU.z == 0 && f.gradV.x == 0 && f.gradV.y == 0 && f.gradV.z == 0;
}

} // namespace

TEST(TextureFrame, RightTriangleGivesDualBasisAndProjectsAlongNormal) {
    const TextureFrame f = TextureFrameFromUv({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0}, {1, 0}, {0, 1});
    ASSERT_TRUE(f.valid);
    EXPECT_DOUBLE_EQ(f.gradU.x, 0.5);
    EXPECT_DOUBLE_EQ(f.gradU.y, 0.0);
    EXPECT_DOUBLE_EQ(f.gradV.y, 1.0 / 3.0);
    const auto [u, v] = UvFromTextureFrame(f, {1, 1.5, 7});
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(TextureFrame, CornersGiveBackTheirCoordinates) {
    const Point3D p[3] = {{0.3, -1, 2}, {1.7, 0.2, 2.5}, {-0.4, 0.9, 3.1}};
    const std::pair<double, double> t[3] = {{0.1, 0.2}, {1.3, 0.4}, {0.5, 1.9}};
    const TextureFrame f = TextureFrameFromUv(p[0], p[1], p[2], t[0], t[1], t[2]);
    for (int k = 0; k < 3; ++k) {
        const auto [u, v] = UvFromTextureFrame(f, p[k]);
        EXPECT_NEAR(u, t[k].first, 1e-12) << k;
        EXPECT_NEAR(v, t[k].second, 1e-12) << k;
    }
}

TEST(TextureFrame, DegenerateInputIsAllZero) {
    // collinear texture coordinates; collinear corners
    EXPECT_TRUE(AllZero(TextureFrameFromUv({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {1, 1}, {2, 2})));
    EXPECT_TRUE(AllZero(TextureFrameFromUv({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0}, {1, 0}, {0, 1})));
}

TEST(VertexBounds, EmptyAndSingle) {
    const Box3D empty = VertexBounds({});
    EXPECT_EQ(empty.minX, 0);
    EXPECT_EQ(empty.maxZ, 0);
    const Box3D one = VertexBounds({{1, -2, 3}});
    EXPECT_EQ(one.minX, 1);
    EXPECT_EQ(one.maxX, 1);
    EXPECT_EQ(one.minY, -2);
    EXPECT_EQ(one.maxZ, 3);
}

TEST(ElementMeshOps, AppendShiftsEdgesAndReferencesKeepingDirection) {
    ElementMesh target;
    target.points.resize(4);
    target.edges.resize(5);
    ElementMesh source;
    source.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    source.edges = {{0, 1, 1}, {1, 2, 0}};
    source.polygons.push_back({0, 7, {}, {-1, 2, 0}});
    AppendElementMesh(target, source);
    ASSERT_EQ(target.polygons.size(), 1u);
    EXPECT_EQ(target.polygons[0].edgeRefs, (std::vector<int32_t>{-6, 7, 0}));
    EXPECT_EQ(target.edges[5].v1, 4);
    EXPECT_EQ(target.edges[5].status, 1);
    EXPECT_EQ(target.polygons[0].material, 7);

    ElementMesh empty;
    AppendElementMesh(empty, source);
    EXPECT_EQ(empty.polygons[0].edgeRefs, source.polygons[0].edgeRefs);
    EXPECT_EQ(empty.edges[1].v2, 2);

    // References and vertices already out of range stay out of range rather than wrapping round.
    ElementMesh hostile;
    hostile.edges = {{INT32_MAX, INT32_MIN, 0}};
    hostile.polygons.push_back({0, -1, {}, {INT32_MAX, INT32_MIN + 1, 0}});
    AppendElementMesh(target, hostile);
    EXPECT_EQ(target.edges.back().v1, INT32_MAX);
    EXPECT_EQ(target.edges.back().v2, INT32_MIN + 7);
    EXPECT_EQ(target.polygons.back().edgeRefs, (std::vector<int32_t>{INT32_MAX, INT32_MIN, 0}));
}

TEST(ElementMeshOps, TranslateMovesValidFramesOnly) {
    ElementMesh mesh;
    mesh.points = {{1, 1, 1}};
    MeshPolygon textured;
    textured.textureFrame = TextureFrameFromUv({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {1, 0}, {0, 1});
    mesh.polygons = {textured, MeshPolygon{}};
    TranslateElementMesh(mesh, {1, 2, 3});
    EXPECT_EQ(mesh.points[0].y, -1);
    EXPECT_EQ(mesh.polygons[0].textureFrame.origin.z, -3);
    EXPECT_TRUE(AllZero(mesh.polygons[1].textureFrame));
    // The texture moves with the geometry: the moved corner keeps its coordinates.
    const auto [u, v] = UvFromTextureFrame(mesh.polygons[0].textureFrame, {0, -2, -3});
    EXPECT_NEAR(u, 1.0, 1e-12);
    EXPECT_NEAR(v, 0.0, 1e-12);
}

TEST(PlaneSplit, TableOfCases) {
    struct Case {
        const char* name;
        Point3D p[3];
        size_t lower, upper;
    };
    const Case cases[] = {
        {"touching with one corner", {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}, 0, 1},
        {"lying within tolerance", {{0, 0, 5e-7}, {1, 0, -5e-7}, {0, 1, 0}}, 1, 0},
        {"one below two above", {{0, 0, -1}, {1, 0, 1}, {0, 1, 1}}, 1, 2},
        {"two below one above", {{0, 0, -1}, {1, 0, -1}, {0, 1, 1}}, 2, 1},
    };
    for (const Case& c : cases) {
        TriangleMesh m;
        m.vertices = {c.p[0], c.p[1], c.p[2]};
        m.triangles = {{0, 1, 2}};
        m.materials = {4};
        m.frames = {TextureFrameFromUv(c.p[0], c.p[1], c.p[2], {0, 0}, {1, 0}, {0, 1})};
        const MeshSplit s = SplitMeshAtPlane(m, 2, 0.0);
        EXPECT_EQ(s.lower.triangles.size(), c.lower) << c.name;
        EXPECT_EQ(s.upper.triangles.size(), c.upper) << c.name;
        for (const TriangleMesh* part : {&s.lower, &s.upper})
            for (size_t t = 0; t < part->triangles.size(); ++t) {
                EXPECT_EQ(part->materials[t], 4) << c.name;
                EXPECT_TRUE(part->frames[t].valid) << c.name;
                // Same winding as the source.
                const Point3D n0 = Fixtures::Normal(c.p[0], c.p[1], c.p[2]);
                const MeshTriangle& tri = part->triangles[t];
                const Point3D n = Fixtures::Normal(part->vertices[tri.a], part->vertices[tri.b], part->vertices[tri.c]);
                EXPECT_GT(n.x * n0.x + n.y * n0.y + n.z * n0.z, 0) << c.name;
            }
    }
}

TEST(PlaneSplit, InactiveOrNarrowIntervalKeepsMeshInMiddleZone) {
    const TriangleMesh cube = Fixtures::Cube();
    for (const StretchInterval& i : {StretchInterval{false, 0.2, 0.8}, StretchInterval{true, 0.5, 0.5 + 1e-10}}) {
        const auto zones = SplitMeshAlongInterval(cube, 0, i);
        EXPECT_TRUE(zones[0].triangles.empty());
        EXPECT_EQ(zones[1].triangles.size(), 12u);
        EXPECT_TRUE(zones[2].triangles.empty());
    }
    const auto zones = SplitMeshIntoStretchZones(cube, {true, 0.25, 0.75}, {}, {});
    EXPECT_FALSE(zones[0 * 9 + 1 * 3 + 1].triangles.empty());
    EXPECT_FALSE(zones[2 * 9 + 1 * 3 + 1].triangles.empty());
    EXPECT_FALSE(StretchZonesEmpty(zones));
}

TEST(AutoStretch, GapOrCentreBand) {
    TriangleMesh m;
    m.vertices = {{0, 0, 0}, {0.1, 0, 0}, {0, 1, 0}, {0.9, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    m.triangles = {{0, 1, 2}, {3, 4, 5}};
    const StretchInterval gap = AutoStretchInterval(m, 0);
    EXPECT_TRUE(gap.active && gap.fromGap);
    EXPECT_NEAR(gap.low, 0.18, 1e-12);
    EXPECT_NEAR(gap.high, 0.82, 1e-12);
    EXPECT_FALSE(AutoStretchInterval(m, 2).active);
}
