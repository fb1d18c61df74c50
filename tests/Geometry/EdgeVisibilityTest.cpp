#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/BodyMesh.hpp"

#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kandelor::Archicad;

namespace {

// Two triangles sharing edge (0,1) along x, the second folded down by the given angle.
ElementMesh Hinge(double degrees) {
    const double a = degrees * 3.141592653589793 / 180.0;
    // Exact zeros at right angles, so the fold is exactly perpendicular.
    const double c = std::abs(std::cos(a)) < 1e-12 ? 0.0 : std::cos(a);
    const double s = std::abs(std::sin(a)) < 1e-12 ? 0.0 : std::sin(a);
    TriangleMesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -c, -s}};
    m.triangles = {{0, 1, 2}, {1, 0, 3}};
    return BuildElementMesh(m);
}

int32_t SharedEdgeStatus(const ElementMesh& body) {
    for (const MeshEdge& e : body.edges)
        if (e.v1 == 0 && e.v2 == 1)
            return e.status;
    return -1;
}

} // namespace

TEST(MarkVisibleEdges, HingeAngleTable) {
    struct Case {
        const char* name;
        double fold, threshold;
        int32_t edge, polygon;
    };
    const Case cases[] = {
        {"coplanar", 0, 15, 1, 0},
        {"10 degrees under 15 is curved", 10, 15, 3, 2},
        {"20 degrees over 15 is visible", 20, 15, 0, 0},
        {"back to back counts as parallel", 180, 15, 1, 0},
        {"threshold above 90 hides a right angle", 90, 91, 3, 2},
        {"threshold of exactly 90 keeps a right angle", 90, 90, 0, 0},
    };
    for (const Case& c : cases) {
        ElementMesh body = Hinge(c.fold);
        MarkVisibleEdges(body, c.threshold, {});
        EXPECT_EQ(SharedEdgeStatus(body), c.edge) << c.name;
        EXPECT_EQ(body.polygons[0].status, c.polygon) << c.name;
        EXPECT_EQ(body.polygons[1].status, c.polygon) << c.name;
    }
}

TEST(MarkVisibleEdges, BordersCutPlanesAndCounts) {
    ElementMesh body = Hinge(0);
    body.edges[0].status = 4; // a foreign bit survives
    EdgeVisibilityCounts counts{5, 6, 7};
    MarkVisibleEdges(body, 15, {{0, 0.0}}, &counts);
    // Border edges: (1,2), (2,0) and (0,3), (3,1); the border (0,2) has x 0 and 0.5, not on the plane.
    EXPECT_EQ(counts.visible, 5u + 4);
    EXPECT_EQ(counts.hidden, 6u + 1);
    EXPECT_EQ(counts.onCutPlane, 7u);
    EXPECT_EQ(body.edges[0].status, 5);

    TriangleMesh m;
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m.triangles = {{0, 1, 2}};
    ElementMesh single = BuildElementMesh(m);
    EdgeVisibilityCounts onPlane;
    MarkVisibleEdges(single, 15, {{0, 1e-7}}, &onPlane);
    EXPECT_EQ(onPlane.onCutPlane, 3u);
    for (const MeshEdge& e : single.edges)
        EXPECT_EQ(e.status, 1);
}

TEST(MarkVisibleEdges, DegenerateNeighbourKeepsEdgeVisible) {
    ElementMesh body = Hinge(0);
    body.points[3] = {0.5, 0, 0}; // second face has zero area
    MarkVisibleEdges(body, 15, {});
    EXPECT_EQ(SharedEdgeStatus(body), 0);
}

TEST(MarkVisibleEdges, SphereHidesSoftEdgesAndMarksCurvedFaces) {
    ElementMesh body = BuildElementMesh(Fixtures::Sphere(24, 12));
    EdgeVisibilityCounts counts;
    MarkVisibleEdges(body, 40, {}, &counts);
    EXPECT_EQ(counts.visible, 0u);
    EXPECT_EQ(counts.hidden, body.edges.size());
    for (const MeshPolygon& p : body.polygons)
        EXPECT_EQ(p.status & 2, 2);
}
