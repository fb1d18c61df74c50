// Zone surface panels and the walls an interior elevation sees, traced from the scene the host's model gives.

#include "SceneProject.hpp"

#include "Simulation/ElevationWalls.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SurfacePanels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;
namespace S = Kandelor::Simulation;

// Wraps an outer ring and optional hole rings into a Polygon2D.
S::Polygon2D Outline(std::vector<S::Point2D> outer, std::vector<std::vector<S::Point2D>> holes = {}) {
    return {std::move(outer), std::move(holes)};
}

TEST(SurfacePanelsTest, WallsFaceIntoTheRoomAlsoAroundAColumn) {
    // The room is 4 x 3 m with a 0.15 m notch at one corner. It also has a 0.4 m square hole for a
    // column at (1, 1) to (1.4, 1.4).
    const S::Polygon2D outline = Outline({{0, 0}, {4, 0}, {4, 2.85}, {3.85, 2.85}, {3.85, 3}, {0, 3}},
                                         {{{1, 1}, {1.4, 1}, {1.4, 1.4}, {1, 1.4}}});
    // The second and third arguments here give a ceiling at 3.0 + 2.7 = 5.7, which panels[8]
    // confirms further down.
    const auto panels = S::ZoneSurfacePanels(outline, 3.0, 2.7);
    // Four outer walls (the 0.15 m notch edges give none), four around the column, ceiling, floor.
    ASSERT_EQ(panels.size(), 4u + 4u + 2u);
    // The eight wall panels are numbered 1 to 8 in order. A point 0.05 m from each panel's
    // midpoint along its normal must fall inside the outline, so every normal points into the
    // room, including those on the column's faces.
    for (size_t k = 0; k < 8; ++k) {
        const S::SurfacePanel& p = panels[k];
        EXPECT_EQ(p.number, int(k) + 1);
        const S::Point2D inside{(p.startX + p.endX) / 2 + 0.05 * p.normalX, (p.startY + p.endY) / 2 + 0.05 * p.normalY};
        EXPECT_TRUE(S::PointInPolygon(outline, inside)) << k;
    }
    // The column's first edge runs from (1, 1) to (1.4, 1) at y = 1. The room lies below that
    // edge, so its normal is -y.
    EXPECT_DOUBLE_EQ(panels[4].normalY, -1); // the column's first face looks away from it, into the room
    // Panel 8 is the ceiling. Its world z is 5.7, while its level sits 0.01 m lower at 5.69.
    EXPECT_DOUBLE_EQ(S::PanelToWorld(panels[8], {1, 1}).z, 5.7);
    EXPECT_DOUBLE_EQ(panels[8].level, 5.69);
    // A zone with zero height and zero base yields no panels at all.
    EXPECT_TRUE(S::ZoneSurfacePanels(outline, 0, 0).empty());
    EXPECT_NEAR(S::PanelSpacing(Outline({{0, 0}, {10, 0}, {10, 3}, {0, 3}})), 0.316, 0.001);
    // Both capitalisations of the use name give the same defaults.
    EXPECT_DOUBLE_EQ(S::SurfaceRequirementDefaults("escritórios").wallEm, 50);
    EXPECT_DOUBLE_EQ(S::SurfaceRequirementDefaults("Escritórios").ceilingEm, 50);
}

// The room is 10 x 4 m on a floor at 0, and flat builds a horizontal rectangle spanning x0 to x1
// at height z.
TEST(SurfacePanelsTest, LowestFalseCeilingWinsWhereItCoversMostOfTheRoom) {
    const S::Polygon2D room = Outline({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    auto flat = [](double x0, double x1, double z) {
        return S::ScenePolygon{0, {{x0, 0, z}, {x1, 0, z}, {x1, 4, z}, {x0, 4, z}}, false};
    };
    // There are three candidates: a full ceiling at 3.0, a 2.6 m one over x 0 to 6, and a full one
    // at 1.79. The lower 2.6 m surface beats the 3.0 m one, while the 1.79 m surface is expected
    // not to win.
    const auto found = S::DetectCeiling(room, 0.0, {flat(0, 10, 3.0), flat(0, 6, 2.6), flat(0, 10, 1.79)});
    EXPECT_TRUE(found.found);
    EXPECT_NEAR(found.height, 2.6, 1e-12);
    EXPECT_NEAR(found.coverage, 0.5833, 0.001); // 14 of 24 columns
    // A 2.6 m surface over only 4 of the 10 m has coverage 10/24, which is too little to count as
    // found.
    const auto none = S::DetectCeiling(room, 0.0, {flat(0, 4, 2.6)});
    EXPECT_FALSE(none.found);
    EXPECT_NEAR(none.coverage, 10.0 / 24, 1e-12);
}

TEST(SurfacePanelsTest, NearerWallsHideTheWallsBehindThem) {
    std::vector<S::SurfacePanel> panels;
    S::Polygon2D big = Outline({{0, 0}, {10, 0}, {10, 8}, {0, 8}});
    // This adds the far wall at y = 8 as seen from a 10 x 8 room.
    S::WallPanels({{10, 8}, {0, 8}, {0, 0}, {10, 0}}, big, 0, 3, panels); // first edge: the far wall, facing -y
    S::Polygon2D near = Outline({{2, 0}, {6, 0}, {6, 5}, {2, 5}});
    // This adds one nearer wall from (6, 5) to (2, 5), facing -y as the north side of a 10 x 5
    // room.
    S::WallPanels({{6, 5}, {2, 5}}, Outline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}), 0, 3, panels);
    (void)near;
    // Looking along +y over x 0 to 10, the near wall at depth 5 hides the far wall between x 2 and
    // 6. What remains is 2 m of far wall, the near wall, and 4 m of far wall, in that order.
    const auto segments = S::FacingWallSegments(panels, {0, 0}, 1, 0, 10, 0, 1, 0);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_NEAR(segments[0].t1 - segments[0].t0, 2, 1e-9);
    EXPECT_NEAR(segments[1].depth, 5, 1e-9);
    EXPECT_NEAR(segments[2].t1 - segments[2].t0, 4, 1e-9);
}

// Each test starts from a fresh project with one storey at 0 and a 4 x 3 m zone "Sala" of height
// 2.7.
class ElevationWallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        AddZone("Sala", {Rect(0, 0, 4, 3)}, 2.7);
    }

    // The wall panel along y = 0 of the Zone, traced from the scene collected from the project.
    S::ElevationWallResult TraceSouthWall() {
        // The scene's materials are derived from the collected reflectance rows before tracing,
        // because ElevationWalls reads the scene as a whole.
        A::CollectSceneGeometry(A::ReadAllZones(), {}, 0.75, scene, rows, log);
        scene.materials = S::SceneMaterials(rows, false);
        const auto panels = S::ZoneSurfacePanels(A::ReadAllZones().front().outline, 0, 2.7);
        // panels[0] is the zone's wall along y = 0, and its frame is what the elevation is traced
        // against.
        return S::ElevationWalls(S::WallPanelFrameOf(panels[0]), scene, 1);
    }

    S::Scene scene;
    std::vector<S::SurfaceReflectance> rows;
    std::vector<std::string> log;
};

TEST_F(ElevationWallsTest, WindowIsAHoleWithFourReveals) {
    // The wall runs along y = -0.1 with a thickness of 0.2, so its inner face lies on the zone
    // edge y = 0.
    const API_Guid wall = AddWall(-0.1, -0.1, 4.1, -0.1, 0.2, 2.7);
    // With a sill of 1.0 and a height of 1.0, the head sits at 2.0, which matches the reveal
    // levels checked below.
    AddOpening(API_WindowID, wall, 2.1, 1.2, 1.0, 1.0);
    const auto result = TraceSouthWall();
    EXPECT_TRUE(result.traced);
    ASSERT_EQ(result.pieces.size(), 1u);
    ASSERT_EQ(result.pieces[0].holes.size(), 1u);
    EXPECT_EQ(result.openingCount, 1);
    ASSERT_EQ(result.reveals.size(), 4u);
    int jambs = 0, sills = 0, heads = 0;
    for (const S::SurfacePanel& r : result.reveals) {
        EXPECT_EQ(r.kind, S::PanelReveal);
        EXPECT_EQ(r.number, 1);
        // A vertical reveal is a jamb. A horizontal reveal that faces down is the head, and any
        // other horizontal one is the sill.
        if (r.vertical) {
            ++jambs;
            // The frame sits in the middle of the 0.2 m wall: 0.1 m less half its 0.07 m depth.
            EXPECT_NEAR(r.outline.outer[1].x, 0.065, 0.011);
        } else if (r.facesDown) {
            ++heads;
            EXPECT_NEAR(r.level, 2.0 - 0.01, 0.011);
        } else {
            ++sills;
            EXPECT_NEAR(r.level, 1.0 + 0.01, 0.011);
        }
    }
    EXPECT_EQ(jambs, 2);
    EXPECT_EQ(sills, 1);
    EXPECT_EQ(heads, 1);
}

TEST_F(ElevationWallsTest, DoorIsANotchWithoutAFloorReveal) {
    const API_Guid wall = AddWall(-0.1, -0.1, 4.1, -0.1, 0.2, 2.7);
    // The door's sill is 0, so it cuts into the piece's bottom edge instead of leaving a hole.
    AddOpening(API_DoorID, wall, 3.0, 0.9, 2.1, 0.0);
    const auto result = TraceSouthWall();
    EXPECT_TRUE(result.traced);
    ASSERT_EQ(result.pieces.size(), 1u);
    EXPECT_TRUE(result.pieces[0].holes.empty());
    // The rectangle's four corners plus four corners of the notch give eight vertices.
    EXPECT_EQ(result.pieces[0].outer.size(), 8u);
    EXPECT_EQ(result.openingCount, 1);
    // There are two jambs and a head, and no reveal along the floor.
    ASSERT_EQ(result.reveals.size(), 3u);
    EXPECT_EQ(std::count_if(result.reveals.begin(), result.reveals.end(), [](auto& r) { return r.vertical; }), 2);
}

// Glass over nearly the whole side: the side is still a wall of the model, and no piece lies over the glass.
TEST_F(ElevationWallsTest, WindowOverNearlyTheWholeWallIsNotAnOpenSide) {
    const API_Guid wall = AddWall(-0.1, -0.1, 4.1, -0.1, 0.2, 2.7);
    // The window is 3.9 wide and 2.64 tall on a 0.04 sill, which fills almost the whole 4 x 2.7
    // side.
    AddOpening(API_WindowID, wall, 2.1, 3.9, 2.64, 0.04);
    const auto result = TraceSouthWall();
    EXPECT_TRUE(result.traced);
    EXPECT_EQ(result.openingCount, 1);
    // The three points lie within the glass, so no traced piece may contain any of them.
    for (const S::Polygon2D& piece : result.pieces)
        for (const S::Point2D p : {S::Point2D{2.0, 1.3}, S::Point2D{0.5, 0.5}, S::Point2D{3.5, 2.5}})
            EXPECT_FALSE(S::PointInPolygon(piece, p)) << p.x << ", " << p.y;
}

TEST_F(ElevationWallsTest, OpenSideOfAZoneGivesTheFrame) {
    // With no wall in the scene, nothing is traced, and the result falls back to the panel's
    // rectangular frame.
    const auto result = TraceSouthWall();
    EXPECT_FALSE(result.traced);
    ASSERT_EQ(result.pieces.size(), 1u);
    EXPECT_EQ(result.pieces[0].outer.size(), 4u);
}

TEST(ElevationWallsBoundTest, AVeryLongWallKeepsItsRasterBounded) {
    S::Scene scene;
    // Material index 0 used by the polygon below refers to this entry.
    scene.materials.push_back({});
    // The polygon is a 200 x 20 m face in the y = 0 plane, matching the frame's maxU and maxV.
    scene.polygons.push_back({0, {{0, 0, 0}, {200, 0, 0}, {200, 0, 20}, {0, 0, 20}}, false});
    S::WallPanelFrame frame;
    frame.maxU = 200;
    frame.maxV = 20;
    frame.normalX = 0, frame.normalY = -1;
    const auto result = S::ElevationWalls(frame, scene, 1);
    EXPECT_TRUE(result.traced);
    ASSERT_EQ(result.pieces.size(), 1u);
    EXPECT_EQ(result.openingCount, 0);
}

TEST(ElevationWallsBoundTest, RegionsTouchingAtACornerTraceApart) {
    S::CellRaster raster;
    raster.columns = raster.rows = 2;
    // Cells 0 and 3 of the 2 x 2 raster are covered and touch only at the centre corner. They must
    // be traced as two separate four-point rings rather than one ring pinched at that corner.
    raster.covered = {1, 0, 0, 1};
    const auto rings = S::TraceCoveredCells(raster);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].size(), 4u);
    EXPECT_EQ(rings[1].size(), 4u);
}

} // namespace
