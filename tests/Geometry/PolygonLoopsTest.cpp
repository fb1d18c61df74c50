#include "LibraryParts/PolygonLoops.hpp"
#include "LibraryParts/BodyMesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Kandelor::Archicad;

namespace {

// A body model holding the given closed loops as edges 1.., one polygon with them (holes after 0 separators).
ElementMesh LoopsBody(const std::vector<std::vector<Point3D>>& loops) {
    ElementMesh body;
    MeshPolygon polygon;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (l > 0)
            polygon.edgeRefs.push_back(0);
        const int32_t base = static_cast<int32_t>(body.points.size());
        const int32_t n = static_cast<int32_t>(loops[l].size());
        for (int32_t i = 0; i < n; ++i) {
            body.points.push_back(loops[l][static_cast<size_t>(i)]);
            body.edges.push_back({base + i, base + (i + 1) % n, 0});
            polygon.edgeRefs.push_back(static_cast<int32_t>(body.edges.size()));
        }
    }
    body.polygons.push_back(polygon);
    return body;
}

std::vector<Point3D> Square(double cx, double cy, double half, bool ccw = true) {
    std::vector<Point3D> s = {
        {cx - half, cy - half, 0}, {cx + half, cy - half, 0}, {cx + half, cy + half, 0}, {cx - half, cy + half, 0}};
    if (!ccw)
        std::swap(s[1], s[3]);
    return s;
}

double TriangleArea(const TriangleMesh& m) {
    double sum = 0;
    for (const MeshTriangle& t : m.triangles) {
        const Point3D &a = m.vertices[t.a], &b = m.vertices[t.b], &c = m.vertices[t.c];
        sum += 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return sum;
}

} // namespace

TEST(PolygonVertexLoops, SeparatorsAndShortLoops) {
    ElementMesh body;
    body.points.resize(6);
    body.edges = {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}, {3, 4, 0}, {4, 5, 0}};
    struct Case {
        const char* name;
        std::vector<int32_t> refs;
        std::vector<std::vector<int32_t>> loops;
    };
    const Case cases[] = {
        {"square-like no separator", {1, 2, 3}, {{0, 1, 2}}},
        {"short last loop removed", {1, 2, 3, 0, 4, 5}, {{0, 1, 2}}},
        {"backwards uses second vertex", {-3, -2, -1}, {{0, 2, 1}}},
        {"leading, doubled, trailing separators", {0, 1, 2, 3, 0, 0, -3, -2, -1, 0}, {{0, 1, 2}, {0, 2, 1}}},
        {"reference beyond edges", {1, 2, 9}, {}},
    };
    for (const Case& c : cases) {
        MeshPolygon p;
        p.edgeRefs = c.refs;
        EXPECT_EQ(PolygonVertexLoops(body, p), c.loops) << c.name;
    }
}

TEST(ProjectToDominantPlane, VerticalRingFacingMinusYStaysCounterClockwise) {
    // Counter-clockwise seen from -y, where x grows to the right and z upwards.
    const std::vector<Point3D> ring = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const Point3D n = BestFitPlane(ring);
    EXPECT_LT(n.y, 0);
    EXPECT_GT(SignedPolygonArea(ProjectRing(n, ring)), 0);
}

TEST(SegmentsCross, StrictOnly) {
    EXPECT_TRUE(SegmentsCross({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_FALSE(SegmentsCross({0, 0}, {1, 1}, {1, 1}, {2, 0})); // shared end point
    EXPECT_FALSE(SegmentsCross({0, 0}, {2, 0}, {1, 0}, {3, 0})); // collinear overlap
    EXPECT_FALSE(SegmentsCross({0, 0}, {2, 0}, {1, 0}, {1, 1})); // touching
}

TEST(BridgePolygonHoles, SquareWithHoleGivesTenPointsAndKeepsNetArea) {
    const ElementMesh body = LoopsBody({Square(0, 0, 5), Square(0, 0, 1, true)});
    const auto loops = PolygonVertexLoops(body, body.polygons[0]);
    std::vector<std::string> warnings;
    const std::vector<Point3D> ring = BridgePolygonHoles(body.points, loops, &warnings);
    ASSERT_EQ(ring.size(), 10u);
    EXPECT_TRUE(warnings.empty());
    std::vector<Point2D> r2;
    for (const Point3D& p : ring)
        r2.push_back({p.x, p.y});
    EXPECT_NEAR(SignedPolygonArea(r2), 100.0 - 4.0, 1e-9);
    // The bridge joins a nearest visible pair of corners: (-5,-5) and (-1,-1).
    EXPECT_EQ(ring[1].x, -1);
    EXPECT_EQ(ring[1].y, -1);
}

TEST(BridgePolygonHoles, HoleOrientationAndEdgeCases) {
    for (bool holeCcw : {true, false}) {
        const ElementMesh body = LoopsBody({Square(0, 0, 5), Square(0, 0, 1, holeCcw)});
        const auto ring = BridgePolygonHoles(body.points, PolygonVertexLoops(body, body.polygons[0]));
        std::vector<Point2D> r2;
        for (const Point3D& p : ring)
            r2.push_back({p.x, p.y});
        EXPECT_NEAR(SignedPolygonArea(r2), 96.0, 1e-9) << holeCcw;
    }
    std::vector<Point3D> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.1, 0.1, 0}, {0.2, 0.1, 0}, {0.1, 0.2, 0}};
    EXPECT_TRUE(BridgePolygonHoles(points, {{0, 1}, {3, 4, 5}}).empty());
    EXPECT_TRUE(BridgePolygonHoles(points, {{0, 1, 9}}).empty());
}

TEST(BridgePolygonHoles, TwoHolesKeepNetArea) {
    const ElementMesh body = LoopsBody({Square(0, 0, 5), Square(-2, 0, 1), Square(2, 0, 1)});
    const auto ring = BridgePolygonHoles(body.points, PolygonVertexLoops(body, body.polygons[0]));
    EXPECT_EQ(ring.size(), 4u + 4 + 2 + 4 + 2);
    std::vector<Point2D> r2;
    for (const Point3D& p : ring)
        r2.push_back({p.x, p.y});
    EXPECT_NEAR(SignedPolygonArea(r2), 100.0 - 8.0, 1e-9);
}

TEST(BridgePolygonHoles, CollinearOuterLoopProjectsAsXY) {
    const std::vector<Point3D> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0.5, 0.5, 0}, {0.6, 0.5, 0}, {0.5, 0.6, 0}};
    const Point3D n = BestFitPlane({points[0], points[1], points[2]});
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);
    EXPECT_EQ(n.z, 0);
    EXPECT_EQ(BridgePolygonHoles(points, {{0, 1, 2}, {3, 4, 5}}).size(), 8u);
}

TEST(BridgePolygonHoles, NoVisiblePairFallsBackToNearestWithWarning) {
    // A second hole between the first hole and every outer corner blocks each bridge of the first.
    const std::vector<Point3D> diamond = {{0, -4, 0}, {4, 0, 0}, {0, 4, 0}, {-4, 0, 0}};
    const ElementMesh body = LoopsBody({Square(0, 0, 10), Square(0, 0, 1), diamond});
    std::vector<std::string> warnings;
    const auto ring = BridgePolygonHoles(body.points, PolygonVertexLoops(body, body.polygons[0]), &warnings);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(ring.size(), 4u + 4 + 2 + 4 + 2);
}

// Ear clipping over the bridged ring: triangles cover outer area minus holes, and keep the outer winding.
TEST(TriangulateElementMesh, ConcaveAndHoledPolygonsKeepTheirArea) {
    struct Case {
        const char* name;
        std::vector<std::vector<Point3D>> loops;
        double area;
        size_t triangles;
    };
    const Case cases[] = {
        {"square", {Square(0, 0, 1)}, 4.0, 2},
        {"L shape", {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}}, 3.0, 4},
        {"square with hole", {Square(0, 0, 5), Square(0, 0, 1)}, 96.0, 8},
        {"square with two holes", {Square(0, 0, 5), Square(-2, 0, 1), Square(2, 0, 1)}, 92.0, 14},
        {"comb",
         {{{0, 0, 0},
           {5, 0, 0},
           {5, 3, 0},
           {4, 3, 0},
           {4, 1, 0},
           {3, 1, 0},
           {3, 3, 0},
           {2, 3, 0},
           {2, 1, 0},
           {1, 1, 0},
           {1, 3, 0},
           {0, 3, 0}}},
         11.0,
         10},
    };
    for (const Case& c : cases) {
        const ElementMesh body = LoopsBody(c.loops);
        TriangulationCounts counts;
        const TriangleMesh m = TriangulateElementMesh(body, &counts);
        EXPECT_NEAR(TriangleArea(m), c.area, 1e-9) << c.name;
        EXPECT_EQ(m.triangles.size(), c.triangles) << c.name;
        EXPECT_EQ(counts.triangulated, 1u) << c.name;
        for (const MeshTriangle& t : m.triangles) {
            const Point3D &a = m.vertices[t.a], &b = m.vertices[t.b], &cc = m.vertices[t.c];
            EXPECT_GT((b.x - a.x) * (cc.y - a.y) - (cc.x - a.x) * (b.y - a.y), 0) << c.name;
        }
    }
}

TEST(TriangulateElementMesh, BadPolygonsGiveNothing) {
    ElementMesh body = LoopsBody({Square(0, 0, 1)});
    body.polygons[0].edgeRefs.push_back(99);
    MeshPolygon two;
    two.edgeRefs = {1, 2};
    body.polygons.push_back(two);
    TriangulationCounts counts;
    EXPECT_TRUE(TriangulateElementMesh(body, &counts).triangles.empty());
    EXPECT_EQ(counts.triangulated, 0u);
}

// Property over random star-shaped faces with random square holes, in a tilted plane: the ear-clipped triangles
// cover the outline less the holes, all wound as the outline.
TEST(TriangulateElementMesh, RandomHoledFacesKeepTheirArea) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 5 + static_cast<int>(random() % 40);
        std::vector<Point3D> outer;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.141592653589793 * (i + 0.3 * unit(random)) / n;
            const double r = 4.0 + 4.0 * unit(random);
            outer.push_back({r * std::cos(a), r * std::sin(a), 0});
        }
        std::vector<std::vector<Point3D>> loops{outer};
        // Holes on a ring of radius 2.2, each well inside the minimum outline radius 4.
        const int holes = static_cast<int>(random() % 4);
        for (int h = 0; h < holes; ++h) {
            const double a = 2 * 3.141592653589793 * h / std::max(holes, 1) + 0.2;
            loops.push_back(Square(2.2 * std::cos(a), 2.2 * std::sin(a), 0.5, unit(random) < 0.5));
        }
        double expected = 0;
        {
            std::vector<Point2D> ring;
            for (const Point3D& p : outer)
                ring.push_back({p.x, p.y});
            expected = SignedPolygonArea(ring) - holes * 1.0;
        }
        // Tilt the whole face: rotate about the x axis so projection and normals are exercised.
        const double tilt = 0.7;
        for (auto& loop : loops)
            for (Point3D& p : loop)
                p = {p.x, p.y * std::cos(tilt), p.y * std::sin(tilt) + 3.0};
        const ElementMesh body = LoopsBody(loops);
        std::vector<std::string> warnings;
        const TriangleMesh m = TriangulateElementMesh(body, nullptr, &warnings);
        EXPECT_TRUE(warnings.empty()) << "trial " << trial;
        EXPECT_EQ(m.triangles.size(), static_cast<size_t>(n - 2 + holes * 6)) << "trial " << trial;
        double area = 0;
        for (const MeshTriangle& t : m.triangles) {
            const Point3D &a = m.vertices[t.a], &b = m.vertices[t.b], &c = m.vertices[t.c];
            // Area in the face's own plane: the y-z part, unrotated.
            const double ay = a.y / std::cos(tilt), by = b.y / std::cos(tilt), cy = c.y / std::cos(tilt);
            const double twice = (b.x - a.x) * (cy - ay) - (c.x - a.x) * (by - ay);
            EXPECT_GT(twice, 0) << "trial " << trial;
            area += 0.5 * twice;
        }
        EXPECT_NEAR(area, expected, 1e-9 * std::abs(expected)) << "trial " << trial;
    }
}

namespace {

// The bridging as a walk of every edge for every pair tried: the index of the edges must pick the same pairs.
std::vector<int32_t> BridgedByWalk(const std::vector<Point3D>& points, const std::vector<VertexLoop>& loops) {
    std::vector<int32_t> merged = loops[0];
    const auto project = [&](const std::vector<int32_t>& indices, const Point3D& n) {
        std::vector<Point2D> ring;
        for (int32_t i : indices)
            ring.push_back(ProjectToDominantPlane(points[size_t(i)], n));
        return ring;
    };
    std::vector<Point3D> outer;
    for (int32_t i : merged)
        outer.push_back(points[size_t(i)]);
    const Point3D normal = BestFitPlane(outer);
    const double s = SignedPolygonArea(project(merged, normal)) < 0 ? -1.0 : 1.0;
    std::vector<VertexLoop> pending;
    for (size_t h = 1; h < loops.size(); ++h) {
        VertexLoop hole = loops[h];
        if (SignedPolygonArea(project(hole, normal)) * s > 0)
            std::reverse(hole.begin(), hole.end());
        pending.push_back(hole);
    }
    for (size_t h = 0; h < pending.size(); ++h) {
        const std::vector<Point2D> m2 = project(merged, normal), h2 = project(pending[h], normal);
        std::vector<std::vector<Point2D>> rings{m2, h2};
        for (size_t k = h + 1; k < pending.size(); ++k)
            rings.push_back(project(pending[k], normal));
        double best = 1e300;
        size_t bi = 0, bj = 0;
        for (size_t i = 0; i < m2.size(); ++i)
            for (size_t j = 0; j < h2.size(); ++j) {
                const double d2 = std::pow(m2[i].x - h2[j].x, 2) + std::pow(m2[i].y - h2[j].y, 2);
                if (!(d2 < best))
                    continue;
                bool visible = true;
                for (const auto& ring : rings)
                    visible = visible && SegmentVisibleAgainstRing(m2[i], h2[j], ring);
                if (visible)
                    best = d2, bi = i, bj = j;
            }
        const VertexLoop& H = pending[h];
        std::vector<int32_t> next(merged.begin(), merged.begin() + std::ptrdiff_t(bi) + 1);
        for (size_t k = 0; k <= H.size(); ++k)
            next.push_back(H[(bj + k) % H.size()]);
        next.insert(next.end(), merged.begin() + std::ptrdiff_t(bi), merged.end());
        merged = next;
    }
    return merged;
}

} // namespace

TEST(BridgePolygonHoles, OutlinesOfManyVerticesBridgeAsTheWalkOfEveryEdge) {
    // A comb whose bar holds pairs of holes, the upper one hiding the tooth bases nearest the lower one (bridged
    // before or after it), and a round outline zig-zagging at every vertex with holes close to its rim.
    std::vector<Point3D> comb{{0.0, -2.0, 0.0}, {2.0, -2.0, 0.0}};
    for (int t = 49; t >= 0; --t) {
        const double left = t * 0.04 + 0.01, right = left + 0.02;
        for (int k = 0; k <= 20; ++k)
            comb.push_back({right + (k % 2 ? 0.001 : 0.0), k * 0.04, 0.0});
        for (int k = 20; k >= 0; --k)
            comb.push_back({left - (k % 2 ? 0.001 : 0.0), k * 0.04, 0.0});
    }
    comb.push_back({0.0, 0.0, 0.0});
    std::vector<std::vector<Point3D>> combLoops{comb};
    for (int h = 0; h < 6; ++h) {
        const std::vector<Point3D> low = Square(0.15 + 0.3 * h, -0.3, 0.03, h % 3 == 0);
        const std::vector<Point3D> high = Square(0.15 + 0.3 * h, -0.08, 0.06);
        combLoops.push_back(h % 2 ? high : low);
        combLoops.push_back(h % 2 ? low : high);
    }
    std::vector<Point3D> round;
    for (int k = 0; k < 3000; ++k) {
        const double angle = 2 * 3.141592653589793 * k / 3000, r = k % 2 ? 4.96 : 5.0;
        round.push_back({r * std::cos(angle), r * std::sin(angle), 2.8});
    }
    std::vector<std::vector<Point3D>> roundLoops{round};
    for (int h = 0; h < 6; ++h) {
        std::vector<Point3D> hole = Square(4.6 * std::cos(h), 4.6 * std::sin(h), 0.2);
        for (Point3D& p : hole)
            p.z = 2.8;
        roundLoops.push_back(hole);
    }
    for (const auto* loopsOf : {&combLoops, &roundLoops}) {
        const ElementMesh body = LoopsBody(*loopsOf);
        const auto loops = PolygonVertexLoops(body, body.polygons[0]);
        ASSERT_EQ(loops.size(), loopsOf->size());
        std::vector<std::string> warnings;
        EXPECT_EQ(BridgeLoopIndices(body.points, loops, &warnings), BridgedByWalk(body.points, loops));
        EXPECT_TRUE(warnings.empty());
    }
}
