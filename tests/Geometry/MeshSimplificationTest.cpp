#include "LibraryParts/MeshSimplification.hpp"
#include "LibraryParts/BodyMesh.hpp"

#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace Kandelor::Archicad;

namespace {

std::set<std::pair<uint32_t, uint32_t>> BorderEdges(const TriangleMesh& m) {
    std::map<std::pair<uint32_t, uint32_t>, int> count;
    for (const MeshTriangle& t : m.triangles)
        for (auto [a, b] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            ++count[{std::min(a, b), std::max(a, b)}];
    std::set<std::pair<uint32_t, uint32_t>> border;
    for (const auto& [k, n] : count)
        if (n == 1)
            border.insert(k);
    return border;
}

} // namespace

TEST(SimplifyTriangleMesh, UnchangedCases) {
    const TriangleMesh cube = Fixtures::Cube();
    struct Case {
        const char* name;
        TriangleMesh mesh;
        SimplifyOptions options;
    };
    TriangleMesh two;
    two.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    two.triangles = {{0, 1, 2}, {1, 3, 2}};
    const Case cases[] = {
        {"ratio 1", cube, {1.0, 4, 1000, 90}},
        {"ratio above 1", cube, {1.5, 4, 1000, 90}},
        {"empty mesh", TriangleMesh{}, {0.5, 4, 1000, 90}},
        {"at or below minimum", two, {0.1, 4, 1000, 90}},
    };
    for (const Case& c : cases) {
        SimplifyStats stats{9, 9, 9, 9};
        const TriangleMesh out = SimplifyTriangleMesh(c.mesh, c.options, &stats);
        EXPECT_EQ(out.triangles.size(), c.mesh.triangles.size()) << c.name;
        EXPECT_EQ(stats.inputTriangles, c.mesh.triangles.size()) << c.name;
        EXPECT_EQ(stats.outputTriangles, c.mesh.triangles.size()) << c.name;
        EXPECT_EQ(stats.collapses, 0u) << c.name;
    }
}

TEST(SimplifyTriangleMesh, HalvesSphereWithoutFlippedTriangles) {
    const TriangleMesh sphere = Fixtures::Sphere(32, 16);
    const size_t n = sphere.triangles.size();
    SimplifyStats stats;
    const TriangleMesh out = SimplifyTriangleMesh(sphere, {0.5, 4, 1000, 90}, &stats);
    EXPECT_LE(out.triangles.size(), n / 2);
    EXPECT_GE(out.triangles.size(), n / 2 - 1);
    EXPECT_EQ(stats.outputTriangles, out.triangles.size());
    EXPECT_GT(stats.collapses, 0u);
    for (const MeshTriangle& t : out.triangles) {
        const Point3D &a = out.vertices[t.a], &b = out.vertices[t.b], &c = out.vertices[t.c];
        const Point3D nrm = Fixtures::Normal(a, b, c);
        const Point3D centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        EXPECT_GT(nrm.x * centre.x + nrm.y * centre.y + nrm.z * centre.z, 0) << "flipped triangle";
    }
    // Still closed: every edge shared by two triangles.
    EXPECT_TRUE(BorderEdges(out).empty());
    uint64_t duplicates = 1;
    BuildElementMesh(out, &duplicates);
    EXPECT_EQ(duplicates, 0u);
    for (const Point3D& p : out.vertices)
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0, 0.1);
}

TEST(SimplifyTriangleMesh, KeepsOpenBordersInPlace) {
    // A flat sheet holds its border exactly; a wavy one within a thousandth of its size, as the weighted border planes
    // tilt with the faces.
    for (const auto& [amplitude, e] : {std::pair{0.0, 1e-9}, std::pair{0.05, 1e-3}}) {
        const TriangleMesh sheet = Fixtures::Sheet(16, amplitude);
        const TriangleMesh out = SimplifyTriangleMesh(sheet, {0.5, 4, 1000, 90});
        EXPECT_LE(out.triangles.size(), sheet.triangles.size() / 2);
        for (const auto& [a, b] : BorderEdges(out))
            for (uint32_t v : {a, b}) {
                const Point3D& p = out.vertices[v];
                const bool onBorder =
                    std::abs(p.x) < e || std::abs(p.x - 1) < e || std::abs(p.y) < e || std::abs(p.y - 1) < e;
                EXPECT_TRUE(onBorder) << p.x << ", " << p.y;
            }
        int corners = 0;
        for (const Point3D& p : out.vertices)
            corners += (std::abs(p.x) < e || std::abs(p.x - 1) < e) && (std::abs(p.y) < e || std::abs(p.y - 1) < e);
        EXPECT_EQ(corners, 4);
        double area = 0;
        for (const MeshTriangle& t : out.triangles) {
            const Point3D n = Fixtures::Normal(out.vertices[t.a], out.vertices[t.b], out.vertices[t.c]);
            area += 0.5 * n.z;
        }
        EXPECT_NEAR(area, 1.0, 1e-3);
    }
}

TEST(SimplifyTriangleMesh, MaterialsAndFramesRideAlongAndZeroRatioUsesMinimum) {
    TriangleMesh sphere = Fixtures::Sphere(16, 8);
    for (size_t t = 0; t < sphere.triangles.size(); ++t)
        sphere.materials.push_back(static_cast<int32_t>(t % 3));
    SimplifyStats stats;
    const TriangleMesh out = SimplifyTriangleMesh(sphere, {0.0, 40, 1000, 180}, &stats);
    EXPECT_LE(out.triangles.size(), 40u);
    EXPECT_GE(out.triangles.size(), 39u);
    EXPECT_EQ(out.materials.size(), out.triangles.size());
    EXPECT_TRUE(out.frames.empty());
    // Vertices that no triangle uses are gone.
    std::set<uint32_t> used;
    for (const MeshTriangle& t : out.triangles)
        used.insert({t.a, t.b, t.c});
    EXPECT_EQ(used.size(), out.vertices.size());
}

TEST(SimplifyTriangleMesh, FeatureAngleRefusesFolds) {
    // A tent: two planes meeting at a sharp ridge; a small feature angle refuses collapses across the ridge.
    const TriangleMesh sheet = Fixtures::Sheet(8);
    TriangleMesh tent = sheet;
    for (Point3D& p : tent.vertices)
        p.z = p.x < 0.5 ? p.x : 1 - p.x;
    SimplifyStats stats;
    const TriangleMesh out = SimplifyTriangleMesh(tent, {0.05, 4, 1000, 1.0}, &stats);
    EXPECT_GT(stats.rejectedCollapses, 0u);
    for (const MeshTriangle& t : out.triangles) {
        const Point3D n = Fixtures::Normal(out.vertices[t.a], out.vertices[t.b], out.vertices[t.c]);
        EXPECT_GT(n.z, 0);
    }
}
