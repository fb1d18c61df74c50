#include "Simulation/Enclosures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

#include "Simulation/ConvergedLight.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/TestFolder.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "Support/LightTable.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

ScenePolygon Rectangle(std::int32_t material, Point3D a, Point3D b, Point3D c, Point3D d) {
    return {material, {a, b, c, d}, false};
}

// A building 8 x 3 x 2.8 m of material 0 cut at x = 4 by a partition of material `partition`, with a doorway from
// y = 1 to 1.9 filled with material `door` (-1: left open).
std::vector<ScenePolygon> TwoRooms(std::int32_t partition, std::int32_t door) {
    std::vector<ScenePolygon> polygons = Room(0, 8.0, 3.0, 2.8);
    polygons.push_back(Rectangle(partition, {4, 0, 0}, {4, 1, 0}, {4, 1, 2.8}, {4, 0, 2.8}));
    polygons.push_back(Rectangle(partition, {4, 1.9, 0}, {4, 3, 0}, {4, 3, 2.8}, {4, 1.9, 2.8}));
    polygons.push_back(Rectangle(partition, {4, 1, 2.1}, {4, 1.9, 2.1}, {4, 1.9, 2.8}, {4, 1, 2.8}));
    if (door >= 0)
        polygons.push_back(Rectangle(door, {4, 1, 0}, {4, 1.9, 0}, {4, 1.9, 2.1}, {4, 1, 2.1}));
    return polygons;
}

Scene TwoRoomScene(std::int32_t door) {
    Scene scene;
    scene.materials = {{.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "porta", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "vidro", .r = 0.8, .g = 0.8, .b = 0.8, .glass = true}};
    scene.polygons = TwoRooms(0, door);
    scene.luminaires.push_back(IsotropicSource("a1", 300.0, 1.0, 1.5, 2.7));
    scene.luminaires.push_back(IsotropicSource("a2", 300.0, 3.0, 1.5, 2.7));
    scene.luminaires.push_back(IsotropicSource("b", 300.0, 6.0, 1.5, 2.7));
    scene.planes.push_back(PointRow("Sala A", {0.5, 1.5, 2.5, 3.5}, 1.5, 0.75));
    scene.planes.push_back(PointRow("Sala B", {4.5, 5.5, 6.5, 7.5}, 1.5, 0.75));
    // The partition seen from room A: points on the wall itself, facing back into A.
    CalculationPlane wall = PointRow("Sala A - parede", {0.5, 1.0, 2.5}, 0.0, 0.0);
    wall.vertical = true;
    wall.originX = 4.0;
    wall.originY = 0.0;
    wall.axisX = 0.0;
    wall.axisY = 1.0;
    wall.normalX = -1.0;
    wall.normalY = 0.0;
    wall.grid.dy = 1.0;
    wall.grid.y0 = 1.2;
    scene.planes.push_back(wall);
    return scene;
}

// A grid of points on a wall: along the axis from (x, y) at the given offsets, at the given heights, facing `normal`.
CalculationPlane WallPanel(const std::string& name, Point3D origin, Point3D axis, Point3D normal, double u0, double du,
                           std::int32_t nu, double v0, double dv, std::int32_t nv) {
    CalculationPlane plane;
    plane.name = name;
    plane.vertical = true;
    plane.originX = origin.x;
    plane.originY = origin.y;
    plane.axisX = axis.x;
    plane.axisY = axis.y;
    plane.normalX = normal.x;
    plane.normalY = normal.y;
    plane.grid.x0 = u0;
    plane.grid.dx = du;
    plane.grid.nx = nu;
    plane.grid.y0 = v0;
    plane.grid.dy = dv;
    plane.grid.ny = nv;
    plane.grid.calculationMask.assign(static_cast<std::size_t>(nu * nv), true);
    plane.grid.statisticsMask.assign(static_cast<std::size_t>(nu * nv), true);
    return plane;
}

// The faces of an axis-aligned box of material `m`, facing outwards.
std::vector<ScenePolygon> Box(std::int32_t m, Point3D lo, Point3D hi) {
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    return {
        Rectangle(m, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}),
        Rectangle(m, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}),
        Rectangle(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}),
        Rectangle(m, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}),
        Rectangle(m, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}),
        Rectangle(m, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}),
    };
}

// Two rooms 4 m long, 3 m deep and 2.8 m high on either side of a partition 0.15 m thick (x = 4 to 4.15). Each face
// of the partition is one polygon around the doorway (y = 1 to 1.9, 2.1 m high), as the model's walls give it; the
// doorway has its reveals and, unless `leaf` is false, a leaf 4 cm thick in the middle of the wall with a frame. Room
// A has a niche 0.6 x 0.6 m, 0.3 m deep, in its north wall (x = 1.5 to 2.1, z = 1 to 1.6), and, when `slot` is set, a
// second one (x = 2.6 to 3.2) whose mouth is a slot 2 cm high: light reaches it only through that slot. Each room
// has two luminaires, placed as mirror images: both rooms have the same reflected light, unless B's are dimmed. A row
// of points under the doorway's head crosses the partition from A's face to B's, over the leaf.
struct DoorAndNiche {
    bool leaf = true;
    bool slot = true;
    double dimB = 1.0;                       // B's luminaires' share of A's intensity
    double leafFrom = 4.055, leafTo = 4.095; // the leaf's faces
};

Scene DoorAndNicheScene(const DoorAndNiche& c) {
    const bool leaf = c.leaf, slot = c.slot;
    Scene scene;
    scene.materials = {{.name = "parede", .r = 0.6, .g = 0.6, .b = 0.6},
                       {.name = "porta", .r = 0.4, .g = 0.4, .b = 0.4}};
    std::vector<ScenePolygon>& p = scene.polygons;
    const double w = 8.15, d = 3.0, h = 2.8, a = 4.0, b = 4.15;
    p.push_back(Rectangle(0, {0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0}));
    p.push_back(Rectangle(0, {0, 0, h}, {0, d, h}, {w, d, h}, {w, 0, h}));
    p.push_back(Rectangle(0, {0, 0, 0}, {0, 0, h}, {w, 0, h}, {w, 0, 0}));
    p.push_back(Rectangle(0, {w, 0, 0}, {w, 0, h}, {w, d, h}, {w, d, 0}));
    p.push_back(Rectangle(0, {0, d, 0}, {0, d, h}, {0, 0, h}, {0, 0, 0}));
    for (const double x : {a, b}) {
        p.push_back(
            {0,
             {{x, 0, h}, {x, d, h}, {x, d, 0}, {x, 1.9, 0}, {x, 1.9, 2.1}, {x, 1.0, 2.1}, {x, 1.0, 0}, {x, 0, 0}},
             false});
    }
    p.push_back(Rectangle(0, {a, 1.0, 0}, {b, 1.0, 0}, {b, 1.0, 2.1}, {a, 1.0, 2.1}));
    p.push_back(Rectangle(0, {a, 1.9, 0}, {a, 1.9, 2.1}, {b, 1.9, 2.1}, {b, 1.9, 0}));
    p.push_back(Rectangle(0, {a, 1.0, 2.1}, {a, 1.9, 2.1}, {b, 1.9, 2.1}, {b, 1.0, 2.1}));
    if (leaf) {
        for (const auto& [y0, y1] : {std::pair{1.0, 1.05}, std::pair{1.85, 1.9}}) {
            for (const ScenePolygon& f : Box(1, {c.leafFrom, y0, 0}, {c.leafTo, y1, 2.1}))
                p.push_back(f);
        }
        for (const ScenePolygon& f : Box(1, {c.leafFrom, 1.05, 0}, {c.leafTo, 1.85, 2.1}))
            p.push_back(f);
    }
    // The north wall around the niches, then each niche's inside.
    const double n0 = 1.5, n1 = 2.1, s0 = 2.6, s1 = 3.2;
    p.push_back(Rectangle(0, {w, d, 0}, {w, d, h}, {s1, d, h}, {s1, d, 0}));
    p.push_back(Rectangle(0, {n0, d, 0}, {n0, d, h}, {0, d, h}, {0, d, 0}));
    for (const auto& [x0, x1] : {std::pair{n0, n1}, std::pair{n1, s0}, std::pair{s0, s1}}) {
        const bool niche = x0 == n0 || (x0 == s0 && slot);
        if (!niche) {
            p.push_back(Rectangle(0, {x1, d, 0}, {x1, d, h}, {x0, d, h}, {x0, d, 0}));
            continue;
        }
        const double top = x0 == n0 ? 1.6 : 1.32, bottom = x0 == n0 ? 1.0 : 1.30;
        p.push_back(Rectangle(0, {x1, d, 0}, {x1, d, bottom}, {x0, d, bottom}, {x0, d, 0}));
        p.push_back(Rectangle(0, {x1, d, top}, {x1, d, h}, {x0, d, h}, {x0, d, top}));
        p.push_back(Rectangle(0, {x0, d, 1.0}, {x0, d + 0.3, 1.0}, {x1, d + 0.3, 1.0}, {x1, d, 1.0}));
        p.push_back(Rectangle(0, {x0, d, 1.6}, {x1, d, 1.6}, {x1, d + 0.3, 1.6}, {x0, d + 0.3, 1.6}));
        p.push_back(Rectangle(0, {x0, d + 0.3, 1.0}, {x0, d + 0.3, 1.6}, {x1, d + 0.3, 1.6}, {x1, d + 0.3, 1.0}));
        p.push_back(Rectangle(0, {x0, d, 1.0}, {x0, d, 1.6}, {x0, d + 0.3, 1.6}, {x0, d + 0.3, 1.0}));
        p.push_back(Rectangle(0, {x1, d, 1.0}, {x1, d + 0.3, 1.0}, {x1, d + 0.3, 1.6}, {x1, d, 1.6}));
    }
    scene.luminaires.push_back(IsotropicSource("a1", 300.0, 1.0, 1.5, 2.7));
    scene.luminaires.push_back(IsotropicSource("a2", 300.0, 3.0, 1.5, 2.7));
    scene.luminaires.push_back(IsotropicSource("b1", 300.0 * c.dimB, 5.15, 1.5, 2.7));
    scene.luminaires.push_back(IsotropicSource("b2", 300.0 * c.dimB, 7.15, 1.5, 2.7));
    scene.planes.push_back(PointRow("Sala A", {0.5, 1.5, 2.5, 3.5}, 1.5, 0.75));
    scene.planes.push_back(PointRow("Sala B", {4.65, 5.65, 6.65, 7.65}, 1.5, 0.75));
    // Both jambs seen from A's side of the leaf and from B's, and the niche's back.
    scene.planes.push_back(WallPanel("A vao", {a, 1.0, 0}, {1, 0, 0}, {0, 1, 0}, 0.01, 0.035, 2, 0.1, 0.4, 5));
    scene.planes.push_back(WallPanel("A vao 2", {a, 1.9, 0}, {1, 0, 0}, {0, -1, 0}, 0.01, 0.035, 2, 0.1, 0.4, 5));
    scene.planes.push_back(WallPanel("B vao", {a, 1.0, 0}, {1, 0, 0}, {0, 1, 0}, 0.105, 0.035, 2, 0.1, 0.4, 5));
    // Its points in the leaf are not calculated, as a grid leaves out points inside solids.
    CalculationPlane head = PointRow("Verga", {4.01, 4.035, 4.06, 4.085, 4.11, 4.135}, 1.45, 2.09);
    head.facesDown = true;
    head.grid.calculationMask = {true, true, false, false, true, true};
    scene.planes.push_back(head);
    scene.planes.push_back(WallPanel("Nicho", {n0, d + 0.3, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, 0.2, 3, 1.1, 0.2, 3));
    if (slot)
        scene.planes.push_back(
            WallPanel("Nicho fechado", {s0, d + 0.3, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, 0.2, 3, 1.1, 0.2, 3));
    return scene;
}

// Rooms 4 m wide in a row along x (y = 0 to 5, 2.8 m high), each with a luminaire and a point at its centre, and an
// unlit corridor behind them (y = 5.2 to 7.2), the whole turned by `degrees` about the origin. Walls are 0.2 m
// thick, their faces one polygon around their openings as the model's walls give them: the back wall along the row
// has a doorway (x = 1.5 to 2.4 of the room, 2.1 m high) into the corridor from each of the last `doorways` rooms,
// without a leaf or glazed with material `doorPane`, and the front wall (y = 0 to -0.2) a window in each room (x =
// 1.25 to 2.75 of the room, z = 1 to 2.2) whose pane, in the middle of the wall, is of material `window` (-1: no pane;
// -2: no windows). Each window's west jamb has a plane of 3 x 3 points 1 cm off it, across the wall: outside the pane,
// on it and inside it. The corridor may have a point and a luminaire, the last, in its middle.
struct RowOfRooms {
    std::int32_t rooms = 3;
    double degrees = 0.0;
    std::int32_t window = -2;
    std::int32_t doorways = 2;
    std::int32_t doorPane = -1;
    bool corridorPoint = false;
    bool corridorLight = false;
};

Scene RowOfRoomsScene(const RowOfRooms& c) {
    Scene scene;
    scene.materials = {{.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "vidro", .r = 0.8, .g = 0.8, .b = 0.8, .glass = true}};
    const double w = 4.0 * c.rooms, d = 5.0, back = 7.2, h = 2.8, t = 0.2;
    const double angle = c.degrees * std::acos(-1.0) / 180.0, cs = std::cos(angle), sn = std::sin(angle);
    const auto turn = [&](Point3D p) { return Point3D{cs * p.x - sn * p.y, sn * p.x + cs * p.y, p.z}; };
    const auto add = [&](std::int32_t m, std::vector<Point3D> ring) {
        for (Point3D& p : ring)
            p = turn(p);
        scene.polygons.push_back({m, std::move(ring), false});
    };
    add(0, {{0, -t, 0}, {w, -t, 0}, {w, back, 0}, {0, back, 0}});
    add(0, {{0, -t, h}, {0, back, h}, {w, back, h}, {w, -t, h}});
    add(0, {{0, -t, 0}, {0, -t, h}, {0, back, h}, {0, back, 0}});
    add(0, {{w, -t, 0}, {w, back, 0}, {w, back, h}, {w, -t, h}});
    add(0, {{0, back, 0}, {0, back, h}, {w, back, h}, {w, back, 0}});
    // A face along the row at y, one ring around its openings through cuts of no width: windows (z = 1 to 2.2) or
    // doorways (notches 2.1 m high) at the given x.
    const auto face = [&](double y, const std::vector<std::pair<double, double>>& at, bool windows) {
        std::vector<Point3D> ring{{0, y, 0}};
        for (const auto& [x0, x1] : at) {
            if (windows)
                ring.insert(
                    ring.end(),
                    {{x0, y, 0}, {x0, y, 1.0}, {x0, y, 2.2}, {x1, y, 2.2}, {x1, y, 1.0}, {x0, y, 1.0}, {x0, y, 0}});
            else
                ring.insert(ring.end(), {{x0, y, 0}, {x0, y, 2.1}, {x1, y, 2.1}, {x1, y, 0}});
        }
        ring.insert(ring.end(), {{w, y, 0}, {w, y, h}, {0, y, h}});
        add(0, ring);
    };
    // An opening's reveals through the wall from y0 to y1.
    const auto reveals = [&](double x0, double x1, double y0, double y1, double z0, double z1) {
        for (const double x : {x0, x1})
            add(0, {{x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1}});
        for (const double z : {z0, z1}) {
            if (z > 0.0)
                add(0, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
        }
    };
    std::vector<std::pair<double, double>> windows, doorways;
    for (std::int32_t r = 0; r < c.rooms; ++r) {
        if (c.window > -2)
            windows.push_back({4.0 * r + 1.25, 4.0 * r + 2.75});
        if (r >= c.rooms - c.doorways)
            doorways.push_back({4.0 * r + 1.5, 4.0 * r + 2.4});
    }
    for (const double y : {0.0, -t})
        face(y, windows, true);
    for (const double y : {d, d + t})
        face(y, doorways, false);
    for (const auto& [x0, x1] : windows) {
        reveals(x0, x1, -t, 0.0, 1.0, 2.2);
        if (c.window >= 0)
            add(c.window, {{x0, -t / 2, 1.0}, {x1, -t / 2, 1.0}, {x1, -t / 2, 2.2}, {x0, -t / 2, 2.2}});
    }
    for (const auto& [x0, x1] : doorways) {
        reveals(x0, x1, d, d + t, 0.0, 2.1);
        if (c.doorPane >= 0)
            add(c.doorPane, {{x0, d + t / 2, 0}, {x1, d + t / 2, 0}, {x1, d + t / 2, 2.1}, {x0, d + t / 2, 2.1}});
    }
    for (std::int32_t r = 1; r < c.rooms; ++r) {
        for (const double x : {4.0 * r - t / 2, 4.0 * r + t / 2})
            add(0, {{x, 0, 0}, {x, d, 0}, {x, d, h}, {x, 0, h}});
    }
    for (std::int32_t r = 0; r < c.rooms; ++r) {
        const Point3D at = turn({4.0 * r + 2.0, 2.5, 0.0});
        scene.luminaires.push_back(IsotropicSource("l" + std::to_string(r), 300.0, at.x, at.y, 2.7));
        scene.planes.push_back(PointRow("Sala " + std::to_string(r), {at.x}, at.y, 0.75));
        if (c.window > -2)
            scene.planes.push_back(WallPanel("Sala " + std::to_string(r) + " janela", turn({4.0 * r + 1.26, -0.19, 0}),
                                             turn({0, 1, 0}), turn({1, 0, 0}), 0.0, 0.09, 3, 1.1, 0.5, 3));
    }
    const Point3D middle = turn({w / 2, 6.2, 0.0});
    if (c.corridorPoint)
        scene.planes.push_back(PointRow("Corredor", {middle.x}, middle.y, 0.75));
    if (c.corridorLight)
        scene.luminaires.push_back(IsotropicSource("corredor", 100.0, middle.x, middle.y, 2.7));
    return scene;
}

// The luminaires each point is traced with.
std::vector<std::vector<std::size_t>> PointLuminaires(const EnclosureGroups& groups) {
    std::vector<std::vector<std::size_t>> out;
    for (const std::size_t g : groups.pointGroup)
        out.push_back(groups.luminaires[g]);
    return out;
}

// The group of each plane's points, or kSpread for a plane whose points lie in several groups.
constexpr std::size_t kSpread = static_cast<std::size_t>(-1);
std::vector<std::size_t> PlaneGroups(const EnclosureGroups& groups, const Scene& scene) {
    std::vector<std::size_t> out;
    std::size_t next = 0;
    for (const CalculationPlane& plane : scene.planes) {
        const std::size_t count = GridPointCount(plane.grid);
        std::size_t group = count > 0 && next < groups.pointGroup.size() ? groups.pointGroup[next] : kSpread;
        for (std::size_t k = 0; k < count; ++k, ++next) {
            if (next >= groups.pointGroup.size() || groups.pointGroup[next] != group)
                group = kSpread;
        }
        out.push_back(group);
    }
    return out;
}

} // namespace

TEST(Enclosures, WallsCutTheLightAndOpeningsOrGlassLetItThrough) {
    // Door closed by an opaque leaf: two enclosures; the wall panel of A is lit by A's luminaires only.
    const EnclosureGroups closed = GroupByEnclosure(TwoRoomScene(1));
    ASSERT_EQ(closed.luminaires.size(), 2u);
    EXPECT_EQ(PlaneGroups(closed, TwoRoomScene(1)), (std::vector<std::size_t>{0, 1, 0}));
    EXPECT_EQ(closed.luminaires[0], (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(closed.luminaires[1], (std::vector<std::size_t>{2}));

    // Loose points take the group of their room's planes that see the same luminaires, else one of their own: one
    // inside the partition, looking along it, sees both rooms and takes the light beyond the last bounce of one; one
    // outside the building, closed off from both by walls and slabs, sees none and belongs to no room.
    Scene observed = TwoRoomScene(1);
    observed.loosePoints = {
        {6.0, 1.5, 1.2, -1, 0, 0}, {0.3, 2.0, 1.2, 1, 0, 0}, {4.0, 0.5, 1.2, 0, 1, 0}, {4.0, -0.08, 1.2, 0, 1, 0}};
    const EnclosureGroups seen = GroupByEnclosure(observed);
    EXPECT_EQ(seen.planeGroups, 2u);
    ASSERT_EQ(seen.luminaires.size(), 4u);
    EXPECT_EQ(seen.looseGroup, (std::vector<std::size_t>{1, 0, 2, 3}));
    EXPECT_EQ(seen.luminaires[2], (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(seen.luminaires[3].empty());

    // An open doorway: one enclosure, every plane sees every luminaire.
    const EnclosureGroups open = GroupByEnclosure(TwoRoomScene(-1));
    ASSERT_EQ(open.luminaires.size(), 1u);
    EXPECT_EQ(open.luminaires[0], (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(PlaneGroups(open, TwoRoomScene(-1)), (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(open.planeGroups, 1u);

    // A glass door: each room is traced with its luminaires and those across the pane, with its own light beyond the
    // last bounce.
    const EnclosureGroups glazed = GroupByEnclosure(TwoRoomScene(2));
    ASSERT_EQ(glazed.luminaires.size(), 2u);
    EXPECT_EQ(PlaneGroups(glazed, TwoRoomScene(2)), (std::vector<std::size_t>{0, 1, 0}));
    EXPECT_EQ(glazed.luminaires[0], (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(glazed.luminaires[1], (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Enclosures, RoomsWithWindowsOntoTheOutsideStayApartWhateverTheOrientation) {
    // Through their open windows every room joined the outside, and so each other: one group of the whole floor's
    // luminaires. A pane keeps each room apart, and the outside, which has no luminaire, lends none. Each window's
    // jamb, outside its pane, on it and inside it, belongs to the room behind it.
    for (const double degrees : {0.0, 90.0, 45.0}) {
        const Scene scene = RowOfRoomsScene({.rooms = 4, .degrees = degrees, .window = 1, .doorways = 0});
        const EnclosureGroups groups = GroupByEnclosure(scene);
        std::vector<std::vector<std::size_t>> expected;
        for (std::size_t r = 0; r < 4; ++r)
            expected.insert(expected.end(), 10, {r});
        EXPECT_EQ(PointLuminaires(groups), expected) << degrees << " degrees";
        EXPECT_EQ(groups.planeGroups, 4u) << degrees << " degrees";
    }
}

TEST(Enclosures, AGlassPartitionLetsTheLightOfTheRoomsOnItsSidesThroughOnePaneOnly) {
    // Three offices; the last two have a glazed door into the corridor, which has a point. The unlit corridor is
    // traced with those two offices' luminaires, not every one, and with a light beyond the last bounce of its own;
    // each office with its own only: the corridor has none to lend.
    struct Case {
        double degrees;
        bool corridorLight;
        std::vector<std::vector<std::size_t>> expected; // the offices' points, then the corridor's
    };
    const Case cases[] = {
        {0.0, false, {{0}, {1}, {2}, {1, 2}}},
        {90.0, false, {{0}, {1}, {2}, {1, 2}}},
        // A lit corridor lends its luminaire to both offices, but neither lends its own to the other.
        {0.0, true, {{0}, {1, 3}, {2, 3}, {1, 2, 3}}},
    };
    for (const Case& c : cases) {
        const Scene scene = RowOfRoomsScene(
            {.degrees = c.degrees, .doorPane = 1, .corridorPoint = true, .corridorLight = c.corridorLight});
        const EnclosureGroups groups = GroupByEnclosure(scene);
        EXPECT_EQ(PointLuminaires(groups), c.expected) << c.degrees << " degrees, light " << c.corridorLight;
        ASSERT_EQ(groups.planeGroups, 4u) << c.degrees << " degrees, light " << c.corridorLight;
    }
}

TEST(Enclosures, ADoorwayInAWallFaceStaysOpenWhateverTheFloorsOrientation) {
    // The back wall runs along the grid's longest axis unless the row is turned by 45 degrees: its doorways stayed
    // open only when it ran across that axis.
    const std::vector<std::vector<std::size_t>> expected{{0}, {1, 2}, {1, 2}};
    for (const double degrees : {0.0, 90.0, 45.0, 180.0}) {
        const EnclosureGroups groups = GroupByEnclosure(RowOfRoomsScene({.degrees = degrees}));
        EXPECT_EQ(PointLuminaires(groups), expected) << degrees << " degrees";
        EXPECT_EQ(groups.planeGroups, 2u) << degrees << " degrees";
    }
}

TEST(Enclosures, LuminairesInTheirSurfacesAndPointsOnThemFindTheirRoom) {
    Scene scene = TwoRoomScene(1);
    // Recessed: the photometric centre on the ceiling itself; B's luminaire in an array of copies along x.
    scene.luminaires[0].z = 2.8;
    scene.luminaires[2].x = 4.6;
    scene.luminaires[2].arrayCountX = 3;
    scene.luminaires[2].arraySpacingX = 1.2;
    const EnclosureGroups groups = GroupByEnclosure(scene);
    ASSERT_EQ(groups.luminaires.size(), 2u);
    const std::vector<std::size_t> of = PlaneGroups(groups, scene);
    EXPECT_EQ(of, (std::vector<std::size_t>{0, 1, 0}));
    EXPECT_EQ(groups.luminaires[0], (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(groups.luminaires[1], (std::vector<std::size_t>{2}));
    // A luminaire whose array reaches through the partition lights both rooms.
    scene.luminaires[1].arrayCountX = 2;
    scene.luminaires[1].arraySpacingX = 2.0;
    const EnclosureGroups through = GroupByEnclosure(scene);
    ASSERT_EQ(through.luminaires.size(), 2u);
    EXPECT_EQ(through.luminaires[PlaneGroups(through, scene)[1]], (std::vector<std::size_t>{1, 2}));
}

TEST(Enclosures, OnePlaneNoWallsOrNoLuminairesGiveOneGroup) {
    Scene scene = TwoRoomScene(1);
    scene.planes.resize(1);
    EXPECT_EQ(GroupByEnclosure(scene).luminaires.size(), 1u);
    scene = TwoRoomScene(1);
    scene.polygons.clear();
    EXPECT_EQ(GroupByEnclosure(scene).luminaires.size(), 1u);
    scene = TwoRoomScene(1);
    // A site of 2 km by 2 km by 100 m cannot be cut into cells fine enough to keep a narrow opening open.
    scene.polygons.push_back({0, {{0, 0, 0}, {2000, 0, 0}, {2000, 2000, 100}}, false});
    EXPECT_EQ(GroupByEnclosure(scene).luminaires.size(), 1u);
}

TEST(Enclosures, PocketsAndUnlitRoomsTakeTheLightOfTheRoomsAroundThem) {
    // A wall face that is one polygon around its doorway leaves the doorway open: without a leaf, one enclosure.
    const EnclosureGroups open = GroupByEnclosure(DoorAndNicheScene({.leaf = false, .slot = false}));
    ASSERT_EQ(open.luminaires.size(), 1u);
    EXPECT_EQ(open.luminaires[0], (std::vector<std::size_t>{0, 1, 2, 3}));

    // With the leaf, the reveal on each side of it belongs to its own room, as does the niche; the niche behind a
    // slot too narrow for the cells is a pocket of A: its points take A's luminaires, not none.
    Scene scene = DoorAndNicheScene({});
    const EnclosureGroups closed = GroupByEnclosure(scene);
    ASSERT_EQ(closed.luminaires.size(), 2u);
    const std::vector<std::size_t> a{0, 1}, b{2, 3};
    const std::vector<std::size_t> of = PlaneGroups(closed, scene);
    ASSERT_EQ(of.size(), scene.planes.size());
    for (std::size_t plane = 0; plane < of.size(); ++plane) {
        if (scene.planes[plane].name == "Verga")
            continue;
        ASSERT_NE(of[plane], kSpread) << scene.planes[plane].name;
        EXPECT_EQ(closed.luminaires[of[plane]], plane == 1 || plane == 4 ? b : a) << scene.planes[plane].name;
    }

    // A luminaire in the pocket lights its room too; a room without a luminaire, closed by walls and the leaf, is
    // traced with none (light cannot reach it; every luminaire of a floor would cost its points as many light sources
    // for nothing), and with a light beyond the last bounce of its own, not that of the lit room.
    scene.luminaires.push_back(IsotropicSource("nicho", 10.0, 2.9, 3.15, 1.45));
    scene.luminaires.erase(scene.luminaires.begin() + 2, scene.luminaires.begin() + 4);
    const EnclosureGroups lit = GroupByEnclosure(scene);
    ASSERT_EQ(lit.luminaires.size(), 2u);
    const std::vector<std::size_t> litOf = PlaneGroups(lit, scene);
    ASSERT_NE(litOf[0], litOf[1]);
    EXPECT_EQ(lit.luminaires[litOf[0]], (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(lit.luminaires[litOf[1]].empty());
}

TEST(Enclosures, EachPointOfAPlaneAcrossALeafTakesTheRoomItFaces) {
    // The head of the doorway is one plane across the partition: its points on A's side of the leaf are traced with
    // A's points, those on B's side with B's, each taking its room's light beyond the last bounce.
    const Scene scene = DoorAndNicheScene({});
    const EnclosureGroups groups = GroupByEnclosure(scene);
    const std::vector<std::size_t> of = PlaneGroups(groups, scene);
    ASSERT_EQ(groups.pointGroup.size(), 60u);
    const std::size_t a = of[0], b = of[1];
    ASSERT_NE(a, kSpread);
    ASSERT_NE(b, kSpread);
    ASSERT_NE(a, b);
    EXPECT_EQ(of[5], kSpread);
    const std::vector<std::size_t> head(groups.pointGroup.begin() + 38, groups.pointGroup.begin() + 42);
    EXPECT_EQ(head, (std::vector<std::size_t>{a, a, b, b}));

    // A leaf thinner than a cell leaves the points beside it in its cells, in both rooms at once: they belong to the
    // room they see, the leaf hiding the other (their direct light is checked against the whole scene's elsewhere),
    // and are traced in its group, not with both rooms' luminaires and an estimate of their own that mixes both.
    const Scene thin = DoorAndNicheScene({.leafFrom = 4.06, .leafTo = 4.07});
    const EnclosureGroups leaf = GroupByEnclosure(thin);
    const std::vector<std::size_t> thinOf = PlaneGroups(leaf, thin);
    const std::size_t ta = thinOf[0], tb = thinOf[1];
    ASSERT_NE(ta, kSpread);
    ASSERT_NE(tb, kSpread);
    // The jamb on A's side (plane 2) alternates between a point 1 cm off A's face and one beside the leaf; the head's
    // second point lies beside the leaf on A's side, its third and fourth on B's side.
    EXPECT_EQ(leaf.pointGroup[8 + 1], ta);
    EXPECT_EQ(leaf.pointGroup[38 + 1], ta);
    EXPECT_EQ(leaf.luminaires[ta], (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(leaf.pointGroup[8], ta);
    EXPECT_EQ(leaf.pointGroup[38], ta);
    EXPECT_EQ(leaf.pointGroup[40], tb);
    EXPECT_EQ(leaf.pointGroup[41], tb);
}

class EnclosureRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }
    SimulationOptions Options(std::int32_t bounces, bool split) const {
        SimulationOptions o;
        o.workFolder = folder.path / "calculo";
        o.binFolder = radiance.binFolder;
        o.libFolder = radiance.libFolder;
        o.processCount = 2;
        o.useEngineSettings = true;
        o.engine = ProfilePreset(Design);
        o.engine.ambientBounces = bounces;
        o.splitByEnclosure = split;
        return o;
    }
    // The converged solution at the given points ("x y z dx dy dz" lines) of the run's own scene: ten bounces, every
    // ambient ray traced, 4096 rays a bounce (with 1024 a reveal's point varied by 4 to 6 % from run to run).
    std::vector<double> Converged(const std::string& points, std::size_t count) const {
        return ConvergedLight(radiance, folder.path / "calculo", points, count);
    }
    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

TEST_F(EnclosureRunTest, RoomsClosedByWallsGiveTheWholeFloorsValuesFromTheirOwnLuminaires) {
    // Direct light only: reflected light differs by design, each group taking its own light beyond the last bounce
    // (checked against the converged solution of a floor elsewhere). With no bounce each source is sampled at fixed
    // points (-dj 0): both runs give the same values in every run, hence a bound of a millionth.
    const Scene scene = TwoRoomScene(1);
    for (const std::int32_t bounces : {0}) {
        const SimulationResult whole = RunSimulation(scene, Options(bounces, false), {}, {}, {});
        ASSERT_TRUE(whole.ok) << whole.error;
        const SimulationResult split = RunSimulation(scene, Options(bounces, true), {}, {}, {});
        ASSERT_TRUE(split.ok) << split.error;
        EXPECT_NE(std::find(split.log.begin(), split.log.end(),
                            "recintos: 2 grupo(s) de planos, cada um com as luminarias que o alcancam"),
                  split.log.end());
        // Each group's scene: the building as an instance and its own luminaires.
        const std::string own = folder.Read("calculo/enclosure_1.rad");
        EXPECT_EQ(own.rfind("void instance edificio\n1 building.oct\n", 0), 0u);
        EXPECT_EQ(own, "void instance edificio\n1 building.oct\n0\n0\n\n" + folder.Read("calculo/lum1_placed.rad") +
                           folder.Read("calculo/lum2_placed.rad"));
        ASSERT_EQ(split.zones.size(), 3u);
        for (std::size_t z = 0; z < 3; ++z) {
            ASSERT_EQ(split.zones[z].illuminance.size(), whole.zones[z].illuminance.size());
            for (std::size_t k = 0; k < whole.zones[z].illuminance.size(); ++k) {
                const double reference = whole.zones[z].illuminance[k];
                EXPECT_NEAR(split.zones[z].illuminance[k], reference, 1e-6 * reference + 1e-9)
                    << whole.zones[z].name << " point " << k << ", " << bounces << " bounce(s)";
            }
        }
    }
    // The direct light at A's first point is its two luminaires' alone, by the inverse-square-cosine law.
    const SimulationResult direct = RunSimulation(scene, Options(0, true), {}, {}, {});
    ASSERT_TRUE(direct.ok) << direct.error;
    const double h = 2.7 - 0.025 - 0.0005 - 0.75;
    double exact = 0.0;
    for (const double x : {1.0, 3.0}) {
        const double d = std::hypot(x - 0.5, h);
        exact += 300.0 * h / (d * d * d);
    }
    EXPECT_NEAR(direct.zones[0].illuminance[0], exact, 0.01 * exact);
}

TEST_F(EnclosureRunTest, CancelWhileEnclosuresAreTracedStopsTheRun) {
    Scene scene = TwoRoomScene(1);
    std::vector<double> xs;
    for (int i = 0; i < 300; ++i)
        xs.push_back(0.5 + 0.01 * i);
    scene.planes[0] = PointRow("Sala A", xs, 1.5, 0.75);
    bool tracing = false;
    std::vector<SimulationStage> stages;
    const SimulationResult r = RunSimulation(
        scene, Options(2, true), [&] { return tracing; }, {},
        [&](SimulationStage s, double) {
            stages.push_back(s);
            tracing = tracing || s == SimulationStage::Points;
        });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.error, "calculo cancelado");
    EXPECT_NE(std::find(stages.begin(), stages.end(), SimulationStage::Points), stages.end());
}

TEST_F(EnclosureRunTest, GroupsOnASiteSpaceTheirCacheAsARoomSizedScene) {
    // Five closed rooms 2 m across, 25 m apart: a scene 102 m long. The quick profile's resolution of 128 spaces the
    // cache of a 20 m scene, so each group's rtrace takes 128 x 102 / 20.
    Scene scene;
    scene.materials = {{.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5}};
    for (int k = 0; k < 5; ++k) {
        const double x0 = 25.0 * k;
        for (ScenePolygon p : Room(0, 2.0, 2.0, 2.5)) {
            for (Point3D& v : p.vertices)
                v.x += x0;
            scene.polygons.push_back(p);
        }
        scene.luminaires.push_back(IsotropicSource("l" + std::to_string(k), 100.0, x0 + 1.0, 1.0, 2.4));
        scene.planes.push_back(PointRow("Sala " + std::to_string(k + 1), {x0 + 0.5, x0 + 1.5}, 1.0, 0.75));
    }
    SimulationOptions options = Options(1, true);
    options.engine = ProfilePreset(QuickStudy);
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(std::find(r.log.begin(), r.log.end(),
                        "motor: resolucao da luz refletida (-ar) pela extensao de cada grupo: 5 grupos, todos com 653"),
              r.log.end());
    // rtrace heads its ambient file with the options it ran with.
    const std::string header = folder.Read("calculo/enclosure_3.amb").substr(0, 400);
    EXPECT_NE(header.find(" -ar 653 "), std::string::npos) << header;
}

TEST_F(EnclosureRunTest, RevealsAndNichesReadTheLightOfTheRoomsTheyOpenInto) {
    // Direct light: every point, reveals, niches and the door's head included, as in the whole scene; also beside a
    // leaf thinner than a cell, whose points lie in both rooms' cells.
    for (const DoorAndNiche& c : {DoorAndNiche{}, DoorAndNiche{.dimB = 0.2, .leafFrom = 4.06, .leafTo = 4.07}}) {
        const Scene scene = DoorAndNicheScene(c);
        const SimulationResult whole = RunSimulation(scene, Options(0, false), {}, {}, {});
        ASSERT_TRUE(whole.ok) << whole.error;
        const SimulationResult split = RunSimulation(scene, Options(0, true), {}, {}, {});
        ASSERT_TRUE(split.ok) << split.error;
        EXPECT_NE(std::find_if(split.log.begin(), split.log.end(),
                               [](const std::string& l) { return l.rfind("recintos: ", 0) == 0; }),
                  split.log.end());
        ASSERT_EQ(split.zones.size(), scene.planes.size());
        for (std::size_t z = 0; z < scene.planes.size(); ++z) {
            ASSERT_EQ(split.zones[z].illuminance.size(), whole.zones[z].illuminance.size());
            for (std::size_t k = 0; k < whole.zones[z].illuminance.size(); ++k) {
                const double reference = whole.zones[z].illuminance[k];
                EXPECT_NEAR(split.zones[z].illuminance[k], reference, 1e-6 * reference + 1e-9)
                    << scene.planes[z].name << " point " << k << ", leaf from " << c.leafFrom;
            }
        }
        // The jambs on A's side see A's luminaires through the doorway: no point of theirs is dark.
        for (const std::size_t z : {2, 3})
            EXPECT_GT(*std::min_element(whole.zones[z].illuminance.begin(), whole.zones[z].illuminance.end()), 1.0)
                << scene.planes[z].name;
    }

    // Reflected light, both rooms alike: every point of a reveal, a niche or the door's head as the whole scene reads
    // it, within the noise of both (each side the mean of two runs). Measured over 7 runs under load (about 30): the
    // closed niche's points, at 3 to 6 lx, vary 5 to 9 % from run to run, so a point needs |mean difference| + 3 sigma
    // = 1.33 lx and the mean ratio 0.0275; hence 2 lx and 0.035. A point traced with the other room reads several
    // times its light, or none.
    const Scene scene = DoorAndNicheScene({});
    SimulationOptions reflected = Options(2, true);
    SimulationOptions reflectedWhole = reflected;
    reflectedWhole.splitByEnclosure = false;
    const auto meanOfTwo = [&](const SimulationOptions& options, std::vector<std::vector<double>>& values) {
        for (int run = 0; run < 2; ++run) {
            const SimulationResult result = RunSimulation(scene, options, {}, {}, {});
            ASSERT_TRUE(result.ok) << result.error;
            values.resize(result.zones.size());
            for (std::size_t z = 0; z < result.zones.size(); ++z) {
                values[z].resize(result.zones[z].illuminance.size());
                for (std::size_t k = 0; k < values[z].size(); ++k)
                    values[z][k] += 0.5 * result.zones[z].illuminance[k];
            }
        }
    };
    std::vector<std::vector<double>> r, w;
    meanOfTwo(reflected, r);
    meanOfTwo(reflectedWhole, w);
    ASSERT_EQ(r.size(), scene.planes.size());
    ASSERT_EQ(w.size(), scene.planes.size());
    double ratios = 0.0;
    std::size_t count = 0;
    for (std::size_t z = 2; z < scene.planes.size(); ++z) {
        ASSERT_EQ(r[z].size(), w[z].size());
        for (std::size_t k = 0; k < w[z].size(); ++k) {
            const double reference = w[z][k];
            TestSupport::RecordLight(scene.planes[z].name + " " + std::to_string(k), r[z][k], reference,
                                     std::max(0.13 * reference, 2.0));
            EXPECT_GT(r[z][k], 0.0) << scene.planes[z].name << " point " << k;
            EXPECT_NEAR(r[z][k], reference, std::max(0.13 * reference, 2.0)) << scene.planes[z].name << " point " << k;
            ratios += r[z][k] / reference;
            ++count;
        }
    }
    TestSupport::RecordLight("ratio mean", ratios / static_cast<double>(count), 1.0, 0.035);
    EXPECT_NEAR(ratios / static_cast<double>(count), 1.0, 0.035);
}

TEST_F(EnclosureRunTest, TheDimRoomsRevealsAndDoorHeadReadTheirOwnRoomsLight) {
    // B lit at a fifth of A, its leaf thinner than a cell. One light beyond the last bounce for both rooms (the whole
    // scene) reads B's reveal and the head on B's side 75 to 140 % high; each room's own, within a few per cent of the
    // converged solution (ten bounces, every ambient ray traced) on the run's own scene. 7 runs at load 30 (the
    // reference's 3): a point varies by 1 % (up to 1.9 %) from run to run, the reference by 1.6 % (up to 3.4 %); 3 sd
    // and the mean difference reach 0.53 of the bound.
    const Scene scene = DoorAndNicheScene({.dimB = 0.2, .leafFrom = 4.06, .leafTo = 4.07});
    const SimulationResult r = RunSimulation(scene, Options(2, true), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    // Plane 4 is B's reveal, plane 5 the head, whose last two points lie on B's side.
    std::vector<std::pair<std::size_t, std::size_t>> points;
    for (std::size_t k = 0; k < 10; ++k)
        points.emplace_back(4, k);
    points.emplace_back(5, 2);
    points.emplace_back(5, 3);
    const std::vector<std::string> sensors =
        Kandelor::Simulation::NonEmptyLines(Kandelor::Radiance::WriteSensors(scene));
    std::string input;
    for (const auto& [z, k] : points) {
        std::size_t line = k;
        for (std::size_t p = 0; p < z; ++p)
            line += GridPointCount(scene.planes[p].grid);
        input += sensors[line] + "\n";
    }
    const std::vector<double> converged = Converged(input, points.size());
    ASSERT_EQ(converged.size(), points.size());
    for (std::size_t n = 0; n < points.size(); ++n) {
        const auto [z, k] = points[n];
        const double value = r.zones[z].illuminance[k];
        TestSupport::RecordLight(scene.planes[z].name + " " + std::to_string(k), value, converged[n],
                                 0.2 * converged[n]);
        EXPECT_NEAR(value, converged[n], 0.2 * converged[n]) << scene.planes[z].name << " point " << k;
    }
}

namespace {

// A bright room A (y = 0 to 3, four luminaires) and a dim room B (y = 3.3 to 6.3, one at half their intensity) on
// either side of a partition 0.3 m thick, along the site's longest side as a floor's walls run: each face of the
// partition is one polygon around its doorway (x = 2 to 2.9, 2.1 m high), so the cells close the doorway's mouth and
// the reveal between A's face and the leaf (4 cm, 0.2 m behind A's face) is a pocket. B's face holds a niche
// 0.5 x 0.5 m, 0.2 m deep, 0.2 m from the doorway: its back lies 0.1 m from A's face. A's outer wall, 0.2 m thick,
// has a window of clear glass with its reveals; the night outside is black. Points lie 1 cm off their faces, as the
// reveals' meshes lay them.
struct Niche {
    Scene scene;
    std::vector<char> room; // of each plane: 'A' or 'B'
};

Niche NicheBesideADoor() {
    Niche n;
    Scene& s = n.scene;
    s.materials = {{.name = "parede", .r = 0.6, .g = 0.6, .b = 0.6},
                   {.name = "porta", .r = 0.4, .g = 0.4, .b = 0.4},
                   {.name = "vidro", .r = 0.85, .g = 0.85, .b = 0.85, .glass = true}};
    std::vector<ScenePolygon>& p = s.polygons;
    const double w = 10.0, h = 2.8, south = -0.2, north = 6.3;
    p.push_back(Rectangle(0, {0, south, 0}, {w, south, 0}, {w, north, 0}, {0, north, 0}));
    p.push_back(Rectangle(0, {0, south, h}, {0, north, h}, {w, north, h}, {w, south, h}));
    p.push_back(Rectangle(0, {0, south, 0}, {0, south, h}, {0, north, h}, {0, north, 0}));
    p.push_back(Rectangle(0, {w, south, 0}, {w, north, 0}, {w, north, h}, {w, south, h}));
    p.push_back(Rectangle(0, {0, north, 0}, {0, north, h}, {w, north, h}, {w, north, 0}));
    // A face in a plane y = const, from a ring of (x, z) corners.
    const auto face = [&](double y, const std::vector<std::pair<double, double>>& ring) {
        ScenePolygon f{0, {}, false};
        for (const auto& [x, z] : ring)
            f.vertices.push_back({x, y, z});
        p.push_back(f);
    };
    const std::vector<std::pair<double, double>> door{{0, 0}, {2.0, 0}, {2.0, 2.1}, {2.9, 2.1}, {2.9, 0}};
    std::vector<std::pair<double, double>> a = door, b = door;
    a.insert(a.end(), {{w, 0}, {w, h}, {0, h}});
    // B's face runs round the niche's mouth through a cut of no width.
    b.insert(b.end(),
             {{3.1, 0}, {3.1, 1.0}, {3.1, 1.5}, {3.6, 1.5}, {3.6, 1.0}, {3.1, 1.0}, {3.1, 0}, {w, 0}, {w, h}, {0, h}});
    face(3.0, a);
    face(3.3, b);
    for (const double x : {2.0, 2.9})
        p.push_back(Rectangle(0, {x, 3.0, 0}, {x, 3.3, 0}, {x, 3.3, 2.1}, {x, 3.0, 2.1}));
    p.push_back(Rectangle(0, {2.0, 3.0, 2.1}, {2.9, 3.0, 2.1}, {2.9, 3.3, 2.1}, {2.0, 3.3, 2.1}));
    for (const ScenePolygon& f : Box(1, {2.0, 3.2, 0}, {2.9, 3.24, 2.1}))
        p.push_back(f);
    p.push_back(Rectangle(0, {3.1, 3.1, 1.0}, {3.6, 3.1, 1.0}, {3.6, 3.1, 1.5}, {3.1, 3.1, 1.5}));
    for (const double z : {1.0, 1.5})
        p.push_back(Rectangle(0, {3.1, 3.1, z}, {3.6, 3.1, z}, {3.6, 3.3, z}, {3.1, 3.3, z}));
    for (const double x : {3.1, 3.6})
        p.push_back(Rectangle(0, {x, 3.1, 1.0}, {x, 3.3, 1.0}, {x, 3.3, 1.5}, {x, 3.1, 1.5}));
    // The outer wall round its window (x = 4 to 6, z = 1 to 2.2), its reveals and the glass in the middle.
    const std::vector<std::pair<double, double>> window{{0, 0},   {4, 0}, {4, 1.0}, {4, 2.2}, {6, 2.2}, {6, 1.0},
                                                        {4, 1.0}, {4, 0}, {w, 0},   {w, h},   {0, h}};
    face(0.0, window);
    face(south, window);
    for (const double x : {4.0, 6.0})
        p.push_back(Rectangle(0, {x, south, 1.0}, {x, 0, 1.0}, {x, 0, 2.2}, {x, south, 2.2}));
    for (const double z : {1.0, 2.2})
        p.push_back(Rectangle(0, {4, south, z}, {6, south, z}, {6, 0, z}, {4, 0, z}));
    p.push_back(Rectangle(2, {4, -0.1, 1.0}, {6, -0.1, 1.0}, {6, -0.1, 2.2}, {4, -0.1, 2.2}));

    for (const double x : {2.5, 7.5}) {
        for (const double y : {0.8, 2.2})
            s.luminaires.push_back(IsotropicSource("a", 300.0, x, y, 2.7));
    }
    s.luminaires.push_back(IsotropicSource("b", 150.0, 5.0, 4.8, 2.7));
    const auto add = [&](CalculationPlane plane, char room) {
        s.planes.push_back(std::move(plane));
        n.room.push_back(room);
    };
    const auto level = [](const std::string& name, double x0, double dx, double y0, double dy, double z, bool down) {
        CalculationPlane plane = PointRow(name, {x0, x0 + dx, x0 + 2 * dx}, y0, z);
        plane.grid.ny = 3;
        plane.grid.dy = dy;
        plane.grid.calculationMask.assign(9, true);
        plane.grid.statisticsMask.assign(9, true);
        plane.facesDown = down;
        return plane;
    };
    add(PointRow("Sala A", {1, 3, 5, 7, 9}, 1.5, 0.75), 'A');
    add(PointRow("Sala B", {1, 3, 5, 7, 9}, 4.8, 0.75), 'B');
    // The niche: head, sill, back and jambs.
    add(level("Nicho verga", 3.11, 0.24, 3.11, 0.09, 1.49, true), 'B');
    add(level("Nicho peitoril", 3.11, 0.24, 3.11, 0.09, 1.01, false), 'B');
    add(WallPanel("Nicho fundo", {3.1, 3.11, 0}, {1, 0, 0}, {0, 1, 0}, 0.01, 0.24, 3, 1.01, 0.24, 3), 'B');
    add(WallPanel("Nicho ombreira", {3.11, 3.1, 0}, {0, 1, 0}, {1, 0, 0}, 0.01, 0.09, 3, 1.01, 0.24, 3), 'B');
    add(WallPanel("Nicho ombreira 2", {3.59, 3.1, 0}, {0, 1, 0}, {-1, 0, 0}, 0.01, 0.09, 3, 1.01, 0.24, 3), 'B');
    // The doorway's reveal on A's side of the leaf: a jamb and the head.
    add(WallPanel("Porta A", {2.01, 3.0, 0}, {0, 1, 0}, {1, 0, 0}, 0.01, 0.09, 3, 0.5, 0.79, 3), 'A');
    add(level("Porta A verga", 2.01, 0.44, 3.01, 0.09, 2.09, true), 'A');
    // The window's reveals, on both sides of the glass.
    add(WallPanel("Janela", {4.01, south, 0}, {0, 1, 0}, {1, 0, 0}, 0.01, 0.09, 3, 1.01, 0.59, 3), 'A');
    add(level("Janela peitoril", 4.01, 0.99, -0.19, 0.09, 1.01, false), 'A');
    add(level("Janela verga", 4.01, 0.99, -0.19, 0.09, 2.19, true), 'A');
    return n;
}

} // namespace

TEST(Enclosures, APointBelongsToTheRoomItLiesInAndSeesNotToTheOneBehindAThinWall) {
    // The niche's points lie 0.1 m behind A's back and face A's cells below them: taken for A's, they would be
    // grouped with A's door reveal and take A's light beyond the last bounce. Each room's points, reveals and niche
    // included, are one group of that room's luminaires; none mixes both rooms.
    const Niche n = NicheBesideADoor();
    const EnclosureGroups groups = GroupByEnclosure(n.scene);
    ASSERT_EQ(groups.planeGroups, 2u);
    std::size_t next = 0;
    std::vector<char> roomOf(groups.luminaires.size(), '?');
    for (std::size_t z = 0; z < n.scene.planes.size(); ++z) {
        for (std::size_t k = 0; k < GridPointCount(n.scene.planes[z].grid); ++k, ++next) {
            const std::size_t g = groups.pointGroup[next];
            if (roomOf[g] == '?')
                roomOf[g] = n.room[z];
            EXPECT_EQ(roomOf[g], n.room[z]) << n.scene.planes[z].name << " point " << k;
        }
    }
    ASSERT_NE(roomOf[0], roomOf[1]);
    const std::size_t a = roomOf[0] == 'A' ? 0 : 1, b = 1 - a;
    EXPECT_EQ(groups.luminaires[a], (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(groups.luminaires[b], (std::vector<std::size_t>{4}));

    // The window's reveal points outside its pane (y = -0.1) see A only through the glass: they are marked to be
    // traced with a cache of their own; those inside it and every other point are not.
    ASSERT_EQ(groups.beyondPane.size(), next);
    std::istringstream sensors(Kandelor::Radiance::WriteSensors(n.scene));
    std::size_t beyond = 0;
    for (std::size_t k = 0; k < next; ++k) {
        double x = 0.0, y = 0.0, z = 0.0, d[3];
        ASSERT_TRUE(sensors >> x >> y >> z >> d[0] >> d[1] >> d[2]);
        if (y < -0.15) {
            EXPECT_EQ(groups.beyondPane[k], 1) << x << " " << y << " " << z;
        } else if (y > -0.05) {
            EXPECT_EQ(groups.beyondPane[k], 0) << x << " " << y << " " << z;
        }
        beyond += groups.beyondPane[k];
    }
    EXPECT_GE(beyond, 9u);
}

TEST_F(EnclosureRunTest, NicheDoorAndWindowRevealsReadTheirOwnRoomsReflectedLight) {
    // Against the converged solution (ten bounces, every ambient ray traced) on the run's own scene: the niche's points
    // in the dim room read up to 3 times their light with the bright room's light beyond the last bounce. The pocket
    // behind A's doorway, the points beside its leaf and the window's reveals read about 0.6 of theirs without their
    // room's; each kind's sum holds both that and its double.
    const Niche n = NicheBesideADoor();
    const Scene& scene = n.scene;
    const SimulationResult r = RunSimulation(scene, Options(2, true), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones.size(), scene.planes.size());
    std::size_t total = 0;
    for (const CalculationPlane& plane : scene.planes)
        total += GridPointCount(plane.grid);
    const std::vector<double> converged = Converged(Kandelor::Radiance::WriteSensors(scene), total);
    ASSERT_EQ(converged.size(), total);

    // Per point within `bound` of the reference or 5 lx; the sum of each kind's values within [low, high] of the
    // references' sum.
    struct Kind {
        const char* prefix; // the planes' names
        double bound;
        double low, high;
        double values = 0.0, references = 0.0;
    };
    Kind kinds[] = {{"Nicho", 0.25, 0.88, 1.15}, {"Porta A", 0.25, 0.88, 1.15}, {"Janela", 0.25, 0.88, 1.15}};
    std::size_t next = 0;
    for (std::size_t z = 0; z < scene.planes.size(); ++z) {
        for (std::size_t k = 0; k < r.zones[z].illuminance.size(); ++k, ++next) {
            for (Kind& kind : kinds) {
                if (scene.planes[z].name.rfind(kind.prefix, 0) != 0)
                    continue;
                const double value = r.zones[z].illuminance[k], reference = converged[next];
                TestSupport::RecordLight(scene.planes[z].name + " " + std::to_string(k), value, reference,
                                         std::max(kind.bound * reference, 5.0));
                EXPECT_NEAR(value, reference, std::max(kind.bound * reference, 5.0))
                    << scene.planes[z].name << " point " << k;
                kind.values += value;
                kind.references += reference;
            }
        }
    }
    for (const Kind& kind : kinds) {
        ASSERT_GT(kind.references, 0.0) << kind.prefix;
        TestSupport::RecordLight(std::string(kind.prefix) + " sum", kind.values, kind.references,
                                 std::min(kind.high - 1.0, 1.0 - kind.low) * kind.references);
        EXPECT_GT(kind.values / kind.references, kind.low) << kind.prefix;
        EXPECT_LT(kind.values / kind.references, kind.high) << kind.prefix;
    }
}

TEST_F(EnclosureRunTest, AClosedRoomWithoutLuminairesReadsNoLightAndTheOtherItsOwn) {
    // B without luminaires behind its leaf: its group is traced with none and reads 0 lx at every point; A reads what
    // the whole scene gives it (direct light, exactly).
    Scene scene = DoorAndNicheScene({});
    scene.luminaires.erase(scene.luminaires.begin() + 2, scene.luminaires.begin() + 4);
    const SimulationResult split = RunSimulation(scene, Options(0, true), {}, {}, {});
    ASSERT_TRUE(split.ok) << split.error;
    const SimulationResult whole = RunSimulation(scene, Options(0, false), {}, {}, {});
    ASSERT_TRUE(whole.ok) << whole.error;
    const std::vector<std::size_t> of = PlaneGroups(GroupByEnclosure(scene), scene);
    const std::size_t dark = of[1];
    ASSERT_NE(dark, kSpread);
    bool lit = false;
    for (std::size_t z = 0; z < scene.planes.size(); ++z) {
        ASSERT_EQ(split.zones[z].illuminance.size(), whole.zones[z].illuminance.size());
        for (std::size_t k = 0; k < split.zones[z].illuminance.size(); ++k) {
            EXPECT_NEAR(split.zones[z].illuminance[k], whole.zones[z].illuminance[k],
                        1e-6 * whole.zones[z].illuminance[k])
                << scene.planes[z].name << " point " << k;
            if (of[z] == dark) {
                EXPECT_EQ(split.zones[z].illuminance[k], 0.0) << scene.planes[z].name << " point " << k;
            }
            lit = lit || split.zones[z].illuminance[k] > 0.0;
        }
    }
    EXPECT_TRUE(lit);
    // With reflected light too, the run ends and the dark room stays dark.
    const SimulationResult reflected = RunSimulation(scene, Options(2, true), {}, {}, {});
    ASSERT_TRUE(reflected.ok) << reflected.error;
    for (const double lux : reflected.zones[1].illuminance)
        EXPECT_EQ(lux, 0.0);
}
