#include "LibraryParts/OutlineContours.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/PolygonLoops.hpp"

#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Kandelor::Archicad;

namespace {

RgbaImage Image(int w, int h, const std::vector<std::string>& rows = {}) {
    RgbaImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 0)};
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < w; ++x)
            img.pixels[static_cast<size_t>((y * w + x) * 4 + 3)] =
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 255 : 0;
    return img;
}

const ContourOptions Exact{600, 0.0};

double NetArea(const std::vector<PlanOutlineRing>& rings) {
    double a = 0;
    for (const PlanOutlineRing& r : rings)
        a += SignedPolygonArea(r.points);
    return a;
}

} // namespace

TEST(ImageAlphaContours, TableOfImages) {
    struct Case {
        const char* name;
        RgbaImage image;
        size_t rings;
        size_t holes;
    };
    const Case cases[] = {
        {"all transparent", Image(4, 4, {"....", "....", "....", "...."}), 0, 0},
        {"one pixel", Image(1, 1, {"#"}), 0, 0},
        {"opaque square with hole", Image(5, 5, {"#####", "#####", "##.##", "#####", "#####"}), 0, 0},
        {"square with 2x2 hole", Image(6, 6, {"######", "######", "##..##", "##..##", "######", "######"}), 2, 1},
        {"diagonal blocks", Image(4, 4, {"##..", "##..", "..##", "..##"}), 2, 0},
        {"single cell dropped", Image(4, 4, {"....", ".#..", "....", "...."}), 0, 0},
        {"empty image", RgbaImage{}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto rings = ImageAlphaContours(c.image, {0, 0, 0, 1, 1, 1}, false, Exact);
        size_t holes = 0;
        for (const PlanOutlineRing& r : rings) {
            holes += r.isHole;
            EXPECT_EQ(r.isHole, SignedPolygonArea(r.points) < 0) << c.name;
        }
        if (std::string(c.name) == "opaque square with hole") {
            // a one-pixel hole is dropped (one cell), leaving the outer ring
            EXPECT_EQ(rings.size(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(rings.size(), c.rings) << c.name;
        EXPECT_EQ(holes, c.holes) << c.name;
        if (std::string(c.name) == "diagonal blocks") {
            for (const PlanOutlineRing& r : rings)
                EXPECT_EQ(r.points.size(), 4u);
        }
    }
}

TEST(ImageAlphaContours, OpaqueImageGivesTheBox) {
    const RgbaImage full = Image(2, 2, {"##", "##"});
    const auto rings = ImageAlphaContours(full, {1, 2, 0, 3, 5, 0}, false, Exact);
    ASSERT_EQ(rings.size(), 1u);
    const std::vector<Point2D> expected = {{1, 2}, {3, 2}, {3, 5}, {1, 5}};
    ASSERT_EQ(rings[0].points.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(rings[0].points[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(rings[0].points[i].y, expected[i].y, 1e-12) << i;
    }
    EXPECT_TRUE(ImageAlphaContours(full, {0, 0, 0, 1e-10, 1, 0}, false, Exact).empty());
}

TEST(ImageAlphaContours, MirrorPutsLeftShapeAtRightAndKeepsCounterClockwise) {
    const RgbaImage left = Image(4, 2, {"##..", "##.."});
    const auto rings = ImageAlphaContours(left, {0, 0, 0, 4, 2, 0}, true, Exact);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_FALSE(rings[0].isHole);
    EXPECT_GT(SignedPolygonArea(rings[0].points), 0);
    for (const Point2D& p : rings[0].points)
        EXPECT_GE(p.x, 2.0 - 1e-12);
}

// Property: with no simplification the traced rings' net area is the occupied cells' area. Random cells are blown
// up to 2 x 2 blocks so that no ring falls under the two-cell limit; diagonal touches stay.
TEST(TraceMaskContours, NetAreaEqualsOccupiedCells) {
    std::mt19937 random(42);
    for (int trial = 0; trial < 20; ++trial) {
        const int w = 24, h = 18;
        std::vector<uint8_t> mask(w * h, 0);
        size_t occupied = 0;
        for (int j = 0; j < h / 2; ++j)
            for (int i = 0; i < w / 2; ++i)
                if (random() % 100 < 55) {
                    for (int d = 0; d < 4; ++d)
                        mask[(2 * j + d / 2) * w + 2 * i + d % 2] = 1;
                    occupied += 4;
                }
        const double cx = 0.25, cy = 0.5;
        const auto rings = TraceMaskContours(mask, w, h, -3.0, 1.0, cx, cy, Exact);
        EXPECT_NEAR(NetArea(rings), occupied * cx * cy, 1e-9) << "trial " << trial;
        for (const PlanOutlineRing& r : rings)
            EXPECT_EQ(r.isHole, SignedPolygonArea(r.points) < 0);
    }
}

TEST(PlanOutlineFromMesh, CubeAndLineCases) {
    const ElementMesh cube = BuildElementMesh(Fixtures::Cube(0.4));
    const auto rings = PlanOutlineFromMesh(cube, {600, 0.75});
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(SignedPolygonArea(rings[0].points), 0.16, 0.16 * 0.01);

    TriangleMesh line;
    line.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}};
    line.triangles = {{0, 1, 2}};
    EXPECT_TRUE(PlanOutlineFromMesh(BuildElementMesh(line), Exact).empty());
}

// A face with a corner at infinity is left out and the rest keeps its outline. A resolution beyond any mask is
// held to one that still traces the same outline.
TEST(PlanOutlineFromMesh, InfiniteCornersAndAbsurdResolution) {
    TriangleMesh far = Fixtures::Cube(0.4);
    far.vertices.push_back({INFINITY, 0, 0});
    far.triangles.push_back({0, 1, static_cast<uint32_t>(far.vertices.size() - 1)});
    const auto cube = PlanOutlineFromMesh(BuildElementMesh(far), {600, 0.75});
    ASSERT_EQ(cube.size(), 1u);
    EXPECT_NEAR(SignedPolygonArea(cube[0].points), 0.16, 0.16 * 0.01);

    const auto rings = PlanOutlineFromMesh(BuildElementMesh(Fixtures::Cube(0.4)), {INT32_MAX, 0.75});
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(SignedPolygonArea(rings[0].points), 0.16, 0.16 * 0.001);
}

TEST(OutlineHelpers, PointInOutlineCoverageAndSimplify) {
    const std::vector<Point2D> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_FALSE(PointInOutline({{0, 0}, {1, 1}}, {0.5, 0.5}));
    EXPECT_TRUE(PointInOutline(square, {0.0, 0.5}));
    EXPECT_FALSE(PointInOutline(square, {1.0, 0.5}));

    const Box3D box{0, 0, 0, 2, 1, 0};
    const PlanOutlineRing half{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false};
    const PlanOutlineRing quarter{{{0, 0}, {0, 0.5}, {1, 0.5}, {1, 0}}, true};
    EXPECT_NEAR(CoverageRatio({half, quarter}, box), 0.25, 1e-12);
    const PlanOutlineRing big{{{0, 0}, {0, 1}, {2, 1}, {2, 0}}, true};
    EXPECT_EQ(CoverageRatio({half, big}, box), 0.0);

    const std::vector<Point2D> bump = {{0, 0}, {1, 0}, {2, 0.001}, {3, 0}, {3, 1}, {0, 1}};
    EXPECT_EQ(SimplifyOutlineRing(bump, 0.0).size(), 6u);
    EXPECT_EQ(SimplifyOutlineRing(bump, 0.01).size(), 4u);
    const std::vector<Point2D> tri = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(SimplifyOutlineRing(tri, 10.0).size(), 3u);
}

TEST(OutlineHelpers, StretchBreakPointsOnEveryCrossingEdge) {
    std::vector<PlanOutlineRing> rings{{{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, false}};
    InsertStretchBreakPoints(rings, {true, 1.0, 3.0, false}, {true, 1.0, 1.0 + 1e-12, false});
    // Bottom and top edges each cross x = 1 and x = 3; the y interval is too narrow to count.
    const std::vector<Point2D> expected = {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {4, 2}, {3, 2}, {1, 2}, {0, 2}};
    ASSERT_EQ(rings[0].points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(rings[0].points[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(rings[0].points[i].y, expected[i].y, 1e-12) << i;
    }
    InsertStretchBreakPoints(rings, {false, 1, 3, false}, {});
    EXPECT_EQ(rings[0].points.size(), expected.size());
}
