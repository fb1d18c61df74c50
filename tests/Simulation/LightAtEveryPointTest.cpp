// Reflected light at every point of rooms whose light is far from even, or which hold places a cached value of the
// room would light: corridors and a long room lit at one end, rooms beyond open doorways and behind glass, slots
// beside a column, a ceiling above a suspended luminaire, points inside a wall that overlaps into a room and inside a
// closed block, a store beyond two openings, a corridor behind a glazed door. Each room is calculated with the
// default profile, split by enclosures as a floor is, and every point is held against the converged light of the
// run's own scene: ten bounces with every ambient ray traced (no cache, so no value of one place is used at another).

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/ConvergedLight.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/Files.hpp"
#include "Support/LightTable.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

enum : std::int32_t { kFloor = 0, kWall = 1, kCeiling = 2, kGlass = 3, kBody = 4 };
constexpr double kH = 2.8; // floor to ceiling

Kandelor::Photometry::IesPhotometry Downlight() {
    Kandelor::Photometry::IesPhotometry p;
    const std::string text = TestSupport::ReadFile(std::string(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies"));
    EXPECT_TRUE(Kandelor::Photometry::ReadIesText(text, p).ok);
    return p;
}

// A cosine (Lambertian) downlight of 1200 x 80 mm, the piece of a linear run: dark above the horizontal.
Kandelor::Photometry::IesPhotometry LinearPiece() {
    Kandelor::Photometry::IesPhotometry p;
    p.verticalAngles = {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180};
    p.horizontalAngles = {0, 90};
    std::vector<double> row;
    for (const double a : p.verticalAngles)
        row.push_back(a < 90.0 ? 800.0 * std::cos(a * 3.141592653589793 / 180.0) : 0.0);
    p.candela = {row, row};
    p.width = 0.08;
    p.length = 1.2;
    p.lumensPerLamp = -1.0;
    return p;
}

// A scene built by hand: surfaces, luminaires and the planes of points held against the converged light.
struct Rooms {
    Scene scene;

    Rooms() {
        scene.materials = {{.name = "piso", .r = 0.2, .g = 0.2, .b = 0.2},
                           {.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5},
                           {.name = "teto", .r = 0.7, .g = 0.7, .b = 0.7},
                           {.name = "vidro", .r = 0.8, .g = 0.8, .b = 0.8, .glass = true},
                           {.name = "movel", .r = 0.4, .g = 0.4, .b = 0.4}};
    }

    void Quad(std::int32_t m, Point3D a, Point3D b, Point3D c, Point3D d) {
        scene.polygons.push_back({m, {a, b, c, d}, false});
    }
    // The floor (facing up) and the ceiling (facing down) over a rectangle.
    void Slabs(double x0, double y0, double x1, double y1) {
        Quad(kFloor, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0});
        Quad(kCeiling, {x0, y0, kH}, {x0, y1, kH}, {x1, y1, kH}, {x1, y0, kH});
    }
    // A closed box, its faces outwards.
    void Box(std::int32_t m, Point3D lo, Point3D hi) {
        Quad(m, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});
        Quad(m, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
        Quad(m, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z});
        Quad(m, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
        Quad(m, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z});
        Quad(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
    }
    // A wall of a given thickness from a to b (axis-parallel), full height, with an opening from s0 to s1 along it
    // (metres from a) up to `top` (none when s1 <= s0); the opening's jambs and head close the wall.
    void Wall(Point2D a, Point2D b, double thickness, double s0 = 0, double s1 = 0, double top = 2.1) {
        const bool alongX = std::abs(b.y - a.y) < 1e-9;
        const double lo = alongX ? std::min(a.x, b.x) : std::min(a.y, b.y);
        const double hi = alongX ? std::max(a.x, b.x) : std::max(a.y, b.y);
        const double c = alongX ? a.y : a.x, t = thickness / 2;
        const auto box = [&](double u0, double u1, double z0, double z1) {
            if (u1 - u0 < 1e-9)
                return;
            if (alongX)
                Box(kWall, {u0, c - t, z0}, {u1, c + t, z1});
            else
                Box(kWall, {c - t, u0, z0}, {c + t, u1, z1});
        };
        if (s1 <= s0) {
            box(lo, hi, 0, kH);
            return;
        }
        box(lo, lo + s0, 0, kH);
        box(lo + s1, hi, 0, kH);
        box(lo + s0, lo + s1, top, kH);
    }
    // A pane across a wall's opening, at the wall's centre line.
    void Pane(Point2D a, Point2D b, double z0, double z1) {
        Quad(kGlass, {a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1});
    }
    void Light(const Kandelor::Photometry::IesPhotometry& photometry, double x, double y, double dimming = 1.0,
               double z = kH - 0.01) {
        Luminaire lum;
        lum.name = "l" + std::to_string(scene.luminaires.size());
        lum.photometry = photometry;
        lum.settings.maintenanceFactor = 0.8;
        lum.dimming = dimming;
        lum.x = x;
        lum.y = y;
        lum.z = z;
        scene.luminaires.push_back(lum);
    }
    // A horizontal grid over a rectangle, nodes from half a step in; facing up, or down at the ceiling.
    void Grid(const std::string& name, double x0, double y0, double x1, double y1, double step, double z,
              bool down = false) {
        CalculationPlane plane;
        plane.name = name;
        plane.facesDown = down;
        CalculationGrid& g = plane.grid;
        g.nx = std::max(1, static_cast<std::int32_t>(std::lround((x1 - x0) / step)));
        g.ny = std::max(1, static_cast<std::int32_t>(std::lround((y1 - y0) / step)));
        g.dx = (x1 - x0) / g.nx;
        g.dy = (y1 - y0) / g.ny;
        g.x0 = x0 + g.dx / 2;
        g.y0 = y0 + g.dy / 2;
        g.z = z;
        g.calculationMask.assign(static_cast<std::size_t>(g.nx * g.ny), true);
        g.statisticsMask = g.calculationMask;
        scene.planes.push_back(plane);
    }
    // Points on a vertical face, 1 cm in front of it: from `origin` along `axis` (u0, u0 + du, ...: nu of them), at
    // heights v0, v0 + dv, ... (nv of them), facing `normal`.
    void Face(const std::string& name, Point2D origin, Point2D axis, Point2D normal, double u0, double du,
              std::int32_t nu, double v0, double dv, std::int32_t nv) {
        CalculationPlane plane;
        plane.name = name;
        plane.vertical = true;
        plane.originX = origin.x + 0.01 * normal.x;
        plane.originY = origin.y + 0.01 * normal.y;
        plane.axisX = axis.x;
        plane.axisY = axis.y;
        plane.normalX = normal.x;
        plane.normalY = normal.y;
        CalculationGrid& g = plane.grid;
        g.nx = nu;
        g.ny = nv;
        g.x0 = u0;
        g.dx = du;
        g.y0 = v0;
        g.dy = dv;
        g.calculationMask.assign(static_cast<std::size_t>(nu * nv), true);
        g.statisticsMask = g.calculationMask;
        scene.planes.push_back(plane);
    }
    // The work plane, the ceiling and points on each wall of an axis-parallel room.
    void RoomPlanes(const std::string& name, double x0, double y0, double x1, double y1, double step = 0.5) {
        Grid(name + " plano", x0, y0, x1, y1, step, 0.75);
        Grid(name + " teto", x0, y0, x1, y1, 2 * step, kH - 0.01, true);
        const auto n = [&](double length) { return std::max(1, static_cast<std::int32_t>(length)); };
        Face(name + " parede S", {x0, y0}, {1, 0}, {0, 1}, 0.5 * (x1 - x0) / n(x1 - x0), (x1 - x0) / n(x1 - x0),
             n(x1 - x0), 0.5, 1.5, 2);
        Face(name + " parede N", {x1, y1}, {-1, 0}, {0, -1}, 0.5 * (x1 - x0) / n(x1 - x0), (x1 - x0) / n(x1 - x0),
             n(x1 - x0), 0.5, 1.5, 2);
        Face(name + " parede O", {x0, y1}, {0, -1}, {1, 0}, 0.5 * (y1 - y0) / n(y1 - y0), (y1 - y0) / n(y1 - y0),
             n(y1 - y0), 0.5, 1.5, 2);
        Face(name + " parede L", {x1, y0}, {0, 1}, {-1, 0}, 0.5 * (y1 - y0) / n(y1 - y0), (y1 - y0) / n(y1 - y0),
             n(y1 - y0), 0.5, 1.5, 2);
    }
};

// Rooms of every kind the light has gone wrong in. Walls 0.2 m thick run outside each room's rectangle.
struct Case {
    const char* name;
    Rooms (*build)();
};

Rooms LCorridor() {
    // Legs 2.4 m wide, 12 m and 5.6 m long; three downlights at the far end of the long leg. A post 500 m away makes
    // the scene a site of 500 m, as a survey-placed model is: the room must read as it would alone.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 12, 2.4);
    r.Slabs(0, 2.4, 2.4, 8);
    r.Wall({-0.1, -0.1}, {12.1, -0.1}, 0.2);
    r.Wall({12.1, -0.1}, {12.1, 2.5}, 0.2);
    r.Wall({2.4, 2.5}, {12.2, 2.5}, 0.2);
    r.Wall({2.5, 2.4}, {2.5, 8.1}, 0.2);
    r.Wall({-0.1, 8.1}, {2.6, 8.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 8.2}, 0.2);
    r.Box(kWall, {500, 500, 0}, {500.3, 500.3, 3});
    for (const double x : {9.0, 10.0, 11.0})
        r.Light(light, x, 1.2);
    r.RoomPlanes("trecho longo", 0, 0, 12, 2.4, 0.4);
    r.RoomPlanes("trecho curto", 0, 2.4, 2.4, 8, 0.4);
    return r;
}

Rooms UCorridor() {
    // Legs 2 m wide and 8 m long joined by a cross leg; two downlights at the end of the first leg.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 2, 8);
    r.Slabs(2, 6, 6, 8);
    r.Slabs(6, 0, 8, 8);
    r.Wall({-0.1, -0.1}, {-0.1, 8.1}, 0.2);
    r.Wall({-0.2, 8.1}, {8.2, 8.1}, 0.2);
    r.Wall({8.1, -0.1}, {8.1, 8.1}, 0.2);
    r.Wall({-0.2, -0.1}, {2.1, -0.1}, 0.2);
    r.Wall({5.9, -0.1}, {8.2, -0.1}, 0.2);
    r.Wall({2.1, -0.1}, {2.1, 5.9}, 0.2);
    r.Wall({5.9, -0.1}, {5.9, 5.9}, 0.2);
    r.Wall({2.0, 5.9}, {6.0, 5.9}, 0.2);
    r.Light(light, 1.0, 0.8);
    r.Light(light, 1.0, 2.0);
    r.RoomPlanes("perna 1", 0, 0, 2, 6, 0.4);
    r.RoomPlanes("travessa", 0, 6, 8, 8, 0.4);
    r.RoomPlanes("perna 2", 6, 0, 8, 6, 0.4);
    return r;
}

Rooms LongRoom() {
    // 18 x 3 m, lit in its first 4 m.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 18, 3);
    r.Wall({-0.1, -0.1}, {18.1, -0.1}, 0.2);
    r.Wall({-0.1, 3.1}, {18.1, 3.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 3.2}, 0.2);
    r.Wall({18.1, -0.2}, {18.1, 3.2}, 0.2);
    r.Light(light, 1.0, 1.5);
    r.Light(light, 3.0, 1.5);
    r.RoomPlanes("sala longa", 0, 0, 18, 3, 0.5);
    return r;
}

Rooms ThreeRoomsInARow() {
    // 4 x 4 m rooms joined by open doorways 0.9 m wide: bright, dim, unlit.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 12.4, 4);
    r.Wall({-0.1, -0.1}, {12.5, -0.1}, 0.2);
    r.Wall({-0.1, 4.1}, {12.5, 4.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 4.2}, 0.2);
    r.Wall({12.5, -0.2}, {12.5, 4.2}, 0.2);
    r.Wall({4.1, 0}, {4.1, 4}, 0.2, 2.8, 3.7);
    r.Wall({8.3, 0}, {8.3, 4}, 0.2, 0.3, 1.2);
    r.Light(light, 1.3, 1.3);
    r.Light(light, 2.7, 2.7);
    r.Light(light, 6.2, 2.0, 0.4);
    r.RoomPlanes("clara", 0, 0, 4, 4);
    r.RoomPlanes("meia luz", 4.2, 0, 8.2, 4);
    r.RoomPlanes("escura", 8.4, 0, 12.4, 4);
    return r;
}

Rooms BrightAndDimBehindGlass() {
    // A bright and a dim room behind a partition 0.15 m thick whose opening (1.6 x 1.4 m) holds a pane in its middle;
    // points on the opening's head and jambs on both sides of the pane.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 8.15, 4);
    r.Wall({-0.1, -0.1}, {8.25, -0.1}, 0.2);
    r.Wall({-0.1, 4.1}, {8.25, 4.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 4.2}, 0.2);
    r.Wall({8.25, -0.2}, {8.25, 4.2}, 0.2);
    const double x = 4.075; // the partition's centre line, from 4.0 to 4.15
    r.Wall({x, 0}, {x, 4}, 0.15, 1.2, 2.8, 2.3);
    r.Box(kWall, {4.0, 1.2, 0}, {4.15, 2.8, 0.9});
    r.Pane({x, 1.2}, {x, 2.8}, 0.9, 2.3);
    for (const double lx : {1.0, 3.0})
        for (const double ly : {1.0, 3.0})
            r.Light(light, lx, ly);
    r.Light(light, 6.1, 2.0, 0.3);
    r.RoomPlanes("escritorio", 0, 0, 4, 4);
    r.RoomPlanes("reuniao", 4.15, 0, 8.15, 4);
    // The head (facing down) and a jamb (facing +y) of the opening, 2.6 cm apart across the wall's thickness.
    for (const auto& [side, u0] : {std::pair{"escritorio", 4.013}, std::pair{"reuniao", 4.091}}) {
        CalculationPlane head;
        head.name = std::string("verga ") + side;
        head.facesDown = true;
        CalculationGrid& g = head.grid;
        g.nx = 3;
        g.ny = 8;
        g.x0 = u0;
        g.dx = 0.023;
        g.y0 = 1.3;
        g.dy = 0.2;
        g.z = 2.29;
        g.calculationMask.assign(24, true);
        g.statisticsMask = g.calculationMask;
        r.scene.planes.push_back(head);
        r.Face(std::string("ombreira ") + side, {u0, 1.2}, {1, 0}, {0, 1}, 0, 0.023, 3, 1.0, 0.2, 7);
    }
    return r;
}

Rooms ColumnSlots() {
    // A column 0.3 m square standing 5 cm from two walls: points on the walls behind it, in the slots, up to 5 cm
    // under the ceiling (the room's cache read the slots' upper points up to 60 % high).
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 6, 5);
    r.Wall({-0.1, -0.1}, {6.1, -0.1}, 0.2);
    r.Wall({-0.1, 5.1}, {6.1, 5.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 5.2}, 0.2);
    r.Wall({6.1, -0.2}, {6.1, 5.2}, 0.2);
    r.Box(kWall, {0.05, 0.05, 0}, {0.35, 0.35, kH});
    for (const double lx : {1.5, 4.5})
        for (const double ly : {1.25, 3.75})
            r.Light(light, lx, ly);
    r.RoomPlanes("sala", 0, 0, 6, 5);
    // The walls beside the slots as densely as in them, listed first: their values, cached before the slots' points
    // are traced, see the room.
    r.Face("parede S junto a coluna", {0, 0}, {1, 0}, {0, 1}, 0.45, 0.1, 8, 0.2, 0.5, 6);
    r.Face("parede O junto a coluna", {0, 1.3}, {0, -1}, {1, 0}, 0.05, 0.1, 8, 0.2, 0.5, 6);
    r.Face("fenda parede S", {0, 0}, {1, 0}, {0, 1}, 0.1, 0.1, 3, 0.3, 0.35, 8);
    r.Face("fenda parede O", {0, 0.4}, {0, -1}, {1, 0}, 0.1, 0.1, 3, 0.3, 0.35, 8);
    return r;
}

Rooms CeilingAboveASuspendedRun() {
    // A linear run of three pieces hanging 10 cm below the ceiling, and the ceiling's points above it.
    Rooms r;
    const auto piece = LinearPiece();
    r.Slabs(0, 0, 6, 4);
    r.Wall({-0.1, -0.1}, {6.1, -0.1}, 0.2);
    r.Wall({-0.1, 4.1}, {6.1, 4.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 4.2}, 0.2);
    r.Wall({6.1, -0.2}, {6.1, 4.2}, 0.2);
    for (const double x : {1.8, 3.0, 4.2})
        r.Light(piece, x, 2.0, 1.0, kH - 0.1);
    r.RoomPlanes("sala", 0, 0, 6, 4);
    // The ceiling around the run every 0.25 m, listed first, its rows 12.5 cm either side of the run's axis.
    r.Grid("teto em volta", 1.0, 1.0, 5.0, 3.0, 0.25, kH - 0.01, true);
    r.Grid("teto sobre a luminaria", 1.3, 1.96, 4.7, 2.04, 0.2, kH - 0.01, true);
    return r;
}

Rooms InsideWallAndBlock() {
    // A wall that runs 0.1 m past the room's corner into it, and a closed block on the floor: the Zone's points inside
    // them read no light from the room.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 5, 4);
    r.Wall({-0.1, -0.1}, {5.1, -0.1}, 0.2);
    r.Wall({-0.1, 4.1}, {5.1, 4.1}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 4.2}, 0.2);
    r.Wall({5.1, -0.2}, {5.1, 4.2}, 0.2);
    r.Box(kWall, {0.0, 3.8}, {0.1, 4.0, kH});
    r.Box(kBody, {2.0, 1.5, 0}, {3.2, 2.3, 0.8});
    for (const double lx : {1.25, 3.75})
        for (const double ly : {1.0, 3.0})
            r.Light(light, lx, ly);
    r.RoomPlanes("sala", 0, 0, 5, 4);
    r.Face("toco de parede", {0, 4}, {1, 0}, {0, -1}, 0.02, 0.03, 3, 0.5, 1.0, 2);
    r.Grid("piso sob o bloco", 2.1, 1.6, 3.1, 2.2, 0.2, 0.01);
    return r;
}

Rooms StoreBeyondTwoOpenings() {
    // A lit room, a corridor behind an open doorway, and a store behind another doorway at the corridor's other end:
    // no luminaire sees into the store.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 10, 6.2);
    r.Wall({-0.1, -0.1}, {10.1, -0.1}, 0.2);
    r.Wall({-0.1, 6.3}, {10.1, 6.3}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 6.4}, 0.2);
    r.Wall({10.1, -0.2}, {10.1, 6.4}, 0.2);
    r.Wall({0, 4.1}, {10, 4.1}, 0.2, 0.3, 1.2);    // the room's door into the corridor, at its west end
    r.Wall({5.1, 4.2}, {5.1, 6.2}, 0.2, 1.0, 1.9); // the store's door, from the corridor's east part
    r.Light(light, 1.5, 1.5);
    r.Light(light, 3.5, 2.5);
    r.RoomPlanes("sala", 0, 0, 10, 4);
    r.RoomPlanes("corredor", 0, 4.2, 5, 6.2);
    r.RoomPlanes("deposito", 5.2, 4.2, 10, 6.2);
    return r;
}

Rooms CorridorBehindAGlazedDoor() {
    // A lit room and an unlit corridor joined only by a glazed door: a pane modelled as two faces 4 mm apart.
    Rooms r;
    const auto light = Downlight();
    r.Slabs(0, 0, 6, 6.2);
    r.Wall({-0.1, -0.1}, {6.1, -0.1}, 0.2);
    r.Wall({-0.1, 6.3}, {6.1, 6.3}, 0.2);
    r.Wall({-0.1, -0.2}, {-0.1, 6.4}, 0.2);
    r.Wall({6.1, -0.2}, {6.1, 6.4}, 0.2);
    r.Wall({0, 4.1}, {6, 4.1}, 0.2, 2.5, 3.5, 2.1);
    r.Pane({2.5, 4.098}, {3.5, 4.098}, 0, 2.1);
    r.Pane({3.5, 4.102}, {2.5, 4.102}, 0, 2.1);
    for (const double lx : {1.5, 4.5})
        for (const double ly : {1.0, 3.0})
            r.Light(light, lx, ly);
    r.RoomPlanes("sala", 0, 0, 6, 4);
    r.RoomPlanes("corredor", 0, 4.2, 6, 6.2, 0.4);
    return r;
}

const Case kCases[] = {
    {"LCorridorInASite", LCorridor},
    {"UCorridor", UCorridor},
    {"LongRoomLitAtOneEnd", LongRoom},
    {"ThreeRoomsInARow", ThreeRoomsInARow},
    {"BrightAndDimBehindGlass", BrightAndDimBehindGlass},
    {"ColumnSlots", ColumnSlots},
    {"CeilingAboveASuspendedRun", CeilingAboveASuspendedRun},
    {"InsideAWallAndABlock", InsideWallAndBlock},
    {"StoreBeyondTwoOpenings", StoreBeyondTwoOpenings},
    {"CorridorBehindAGlazedDoor", CorridorBehindAGlazedDoor},
};

class LightAtEveryPoint : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    // The converged light at the run's calculation points, in its own scene: ten bounces, every ambient ray traced.
    // With 1024 rays a point lit by reflected light alone varied by up to 16 % from run to run (1 lx at 7 lx, about
    // 6 % at 20 lx); four times as many halve that, traced in four processes at once.
    std::vector<double> Converged(const Scene& scene, std::size_t count) const {
        return ConvergedLight(radiance, folder.path / "calculo", Kandelor::Radiance::WriteSensors(scene), count);
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

} // namespace

TEST_P(LightAtEveryPoint, ReadsTheConvergedLight) {
    const Scene scene = GetParam().build().scene;
    SimulationOptions options;
    options.workFolder = folder.path / "calculo";
    options.binFolder = radiance.binFolder;
    options.libFolder = radiance.libFolder;
    options.processCount = 3;
    options.useEngineSettings = true;
    options.engine = ProfilePreset(Design);
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<double> got;
    for (const ZoneResult& zone : r.zones)
        got.insert(got.end(), zone.illuminance.begin(), zone.illuminance.end());
    const std::vector<double> ref = Converged(scene, got.size());
    ASSERT_EQ(ref.size(), got.size());

    // Every point within a quarter of the converged light, or 5 lx where a quarter is less; each plane's mean within
    // 3 % (5 lx where that is less), and its uniformity on the same side of 0.7. Measured at load 30 (the program's
    // values over 6 runs, the reference's over 4 runs at 1024 and 4096 rays): from run to run a point of the program
    // varies by 0.1 to 0.4 % (median), up to 7 % (1.4 lx at 19 lx) in the column's slots; one of the reference by
    // 0.45 % (median), about 3 % at 20 lx. 3 sd and the mean difference reach 0.88 of the bound in the slots, half of
    // it elsewhere; each U0 verdict stands 5 sd or more from 0.7 on both sides.
    std::size_t first = 0;
    for (std::size_t z = 0; z < scene.planes.size(); ++z) {
        const std::size_t n = r.zones[z].illuminance.size();
        double mean = 0, refMean = 0, least = 1e300, refLeast = 1e300;
        for (std::size_t k = first; k < first + n; ++k) {
            TestSupport::RecordLight(scene.planes[z].name + " " + std::to_string(k - first), got[k], ref[k],
                                     std::max(5.0, 0.25 * ref[k]));
            EXPECT_NEAR(got[k], ref[k], std::max(5.0, 0.25 * ref[k]))
                << scene.planes[z].name << ", point " << k - first;
            mean += got[k] / n;
            refMean += ref[k] / n;
            least = std::min(least, got[k]);
            refLeast = std::min(refLeast, ref[k]);
        }
        TestSupport::RecordLight(scene.planes[z].name + " Em", mean, refMean, std::max(5.0, 0.03 * refMean));
        TestSupport::RecordLight(scene.planes[z].name + " U0", least / mean, refLeast / refMean,
                                 refMean > 20.0 ? std::abs(refLeast / refMean - 0.7) : -1.0);
        EXPECT_NEAR(mean, refMean, std::max(5.0, 0.03 * refMean)) << scene.planes[z].name << ": Em";
        if (refMean > 20.0 && std::abs(refLeast / refMean - 0.7) > 0.05) {
            EXPECT_EQ(least / mean >= 0.7, refLeast / refMean >= 0.7) << scene.planes[z].name << ": U0";
        }
        first += n;
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, LightAtEveryPoint, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
