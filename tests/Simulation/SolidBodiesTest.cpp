#include "Simulation/SolidBodies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

using namespace Kandelor::Simulation;

using Faces = std::vector<std::vector<Point3D>>;

bool IsClosedSurface(const Faces& faces) {
    return MakeClosedSolidBody(faces).has_value();
}

// The body of faces that close a volume; an empty body, which holds no point, when they do not.
SolidBody MakeSolidBody(Faces faces) {
    return MakeClosedSolidBody(std::move(faces)).value_or(SolidBody{});
}

// The six faces of an axis-aligned box, outward.
Faces Box(Point3D a, Point3D b) {
    return {{{a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}},
            {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}},
            {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}},
            {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}},
            {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}},
            {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}}};
}

// The same box facing in, as the inner shell of a hollow body bounds its cavity.
Faces InwardBox(Point3D a, Point3D b) {
    Faces faces = Box(a, b);
    for (auto& face : faces)
        std::reverse(face.begin(), face.end());
    return faces;
}

// The same faces each cut into n x n quads (every face a quad): a body of many faces, closed as before, whose faces
// the index keeps boxes of.
Faces Gridded(const Faces& quads, int n) {
    auto lerp = [](const Point3D& a, const Point3D& b, double t) {
        return Point3D{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    };
    Faces faces;
    for (const auto& q : quads)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                auto at = [&](int di, int dj) {
                    const double s = double(i + di) / n, t = double(j + dj) / n;
                    return lerp(lerp(q[0], q[1], s), lerp(q[3], q[2], s), t);
                };
                faces.push_back({at(0, 0), at(1, 0), at(1, 1), at(0, 1)});
            }
    return faces;
}

Faces Joined(std::initializer_list<Faces> parts) {
    Faces all;
    for (const Faces& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A room-in-room pod on (0, 0)-(4.3, 4.3), 2.75 m high: walls, floor and roof 0.15 m thick around its room, which
// runs 0.15 .. 4.15 in plan and 0.15 .. 2.6 in height. Inside out: every face turned, as a mirrored model has them.
Faces Pod(bool insideOut = false) {
    const Point3D a{0, 0, 0}, b{4.3, 4.3, 2.75}, c{0.15, 0.15, 0.15}, d{4.15, 4.15, 2.6};
    return insideOut ? Joined({InwardBox(a, b), Box(c, d)}) : Joined({Box(a, b), InwardBox(c, d)});
}

// The pod's matter in a plan cut or in a vertical cut along x: four rectangles around the room.
using Rects = std::vector<std::array<double, 4>>;
const Rects kPodWallsInPlan{{0, 0, 4.3, 0.15}, {0, 4.15, 4.3, 4.3}, {0, 0, 0.15, 4.3}, {4.15, 0, 4.3, 4.3}};
const Rects kPodAcross{{0, 0, 0.15, 2.75}, {4.15, 0, 4.3, 2.75}, {0, 0, 4.3, 0.15}, {0, 2.6, 4.3, 2.75}};

TEST(SolidBodies, ClosedSurfacesAreTold) {
    EXPECT_TRUE(IsClosedSurface(Box({0, 0, 0}, {1, 1, 1})));
    Faces open = Box({0, 0, 0}, {1, 1, 1});
    open.pop_back(); // a box without one side: a shelf, not a solid
    EXPECT_FALSE(IsClosedSurface(open));
    // Two shells in one element (a table top over a leg) are still closed.
    Faces two = Joined({Box({0, 0, 0.7}, {1.2, 0.8, 0.75}), Box({0.5, 0.3, 0}, {0.7, 0.5, 0.7})});
    EXPECT_TRUE(IsClosedSurface(two));
    EXPECT_FALSE(MakeClosedSolidBody(open).has_value());
    // The two shells are told apart, each face in its own.
    const std::optional<SolidBody> body = MakeClosedSolidBody(two);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->shellOfFace, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(IsClosedSurface({}));
    EXPECT_FALSE(IsClosedSurface({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})); // a single triangle
    // A hollow body whose room lost a face is no body: its shells no longer close.
    Faces brokenPod = Pod();
    brokenPod.pop_back();
    EXPECT_FALSE(IsClosedSurface(brokenPod));
}

// What each shell adds to the matter inside it: a shell within another that faces the other way is its cavity.
TEST(SolidBodies, ShellsWindAsTheyNest) {
    const struct {
        const char* name;
        Faces faces;
        std::vector<std::int8_t> winding;
    } cases[] = {
        {"one shell", Box({0, 0, 0}, {1, 1, 1}), {}},
        {"one shell facing in", InwardBox({0, 0, 0}, {1, 1, 1}), {}},
        {"top and leg", Joined({Box({0, 0, 0.7}, {1.2, 0.8, 0.75}), Box({0.5, 0.3, 0}, {0.7, 0.5, 0.7})}), {1, 1}},
        {"two boxes apart, one facing in",
         Joined({Box({0, 0, 0}, {1, 1, 1}), InwardBox({2, 0, 0}, {3, 1, 1})}),
         {1, 1}},
        {"pod", Pod(), {1, -1}},
        {"pod inside out", Pod(true), {1, -1}},
        {"pod with a table in its room", Joined({Pod(), Box({1, 1, 0.15}, {2, 2, 0.9})}), {1, -1, 1}},
        {"a block within a block", Joined({Box({0, 0, 0}, {2, 2, 2}), Box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5})}), {1, 1}},
        {"a room listed before its pod",
         Joined({InwardBox({0.15, 0.15, 0.15}, {4.15, 4.15, 2.6}), Box({0, 0, 0}, {4.3, 4.3, 2.75})}),
         {-1, 1}},
    };
    for (const auto& c : cases) {
        const std::optional<SolidBody> body = MakeClosedSolidBody(c.faces);
        ASSERT_TRUE(body.has_value()) << c.name;
        EXPECT_EQ(body->shellWinding, c.winding) << c.name;
    }
}

// Plan distance from a point to an axis-aligned rectangle, 0 inside.
double ToRect(double x, double y, double x0, double y0, double x1, double y1) {
    return std::hypot(std::max({x0 - x, 0.0, x - x1}), std::max({y0 - y, 0.0, y - y1}));
}

using Out = std::function<bool(double, double)>;

// The rule written from the geometry: inside the rectangles, or nearer to one than the margin less the face
// tolerance, or on one.
Out Near(Rects rects, double margin) {
    return [=](double x, double y) {
        double d = 1e30;
        for (const auto& [x0, y0, x1, y1] : rects)
            d = std::min(d, ToRect(x, y, x0, y0, x1, y1));
        return d < margin - kSolidFaceTolerance || d <= 1e-9;
    };
}

const Out kNone = [](double, double) { return false; };

// Every node of the plane against the expected set: none may differ, in either mask, and the count returned is
// theirs.
void ExpectLeftOut(const CalculationPlane& before, const SolidIndex& index, double margin, const Out& out,
                   const std::string& name) {
    CalculationPlane plane = before;
    const std::size_t left = LeaveOutSolidsOnPlane(plane, index, margin);
    const CalculationGrid& grid = plane.grid;
    std::size_t expected = 0;
    for (std::int32_t j = 0; j < grid.ny; ++j)
        for (std::int32_t i = 0; i < grid.nx; ++i) {
            const double u = grid.x0 + i * grid.dx, v = grid.y0 + j * grid.dy;
            const bool o = out(u, v);
            expected += o ? 1 : 0;
            const std::size_t k = std::size_t(j) * std::size_t(grid.nx) + std::size_t(i);
            EXPECT_EQ(grid.calculationMask[k], !o) << name << ": calculated at " << u << ", " << v;
            EXPECT_EQ(grid.statisticsMask[k], !o) << name << ": counted at " << u << ", " << v;
        }
    EXPECT_EQ(left, expected) << name;
    EXPECT_EQ(GridPointCount(grid), std::size_t(grid.nx * grid.ny) - expected) << name;
}

// A vertical plane from origin along axis, its points looking along normal: nodes every 0.1 m from 0.05, 40 along
// the axis and 28 up, all calculated and counted.
CalculationPlane Wall(Point2D origin, Point2D axis, Point2D normal) {
    CalculationPlane plane;
    plane.vertical = true;
    plane.originX = origin.x, plane.originY = origin.y;
    plane.axisX = axis.x, plane.axisY = axis.y;
    plane.normalX = normal.x, plane.normalY = normal.y;
    plane.grid.x0 = plane.grid.y0 = 0.05;
    plane.grid.dx = plane.grid.dy = 0.1;
    plane.grid.nx = 40;
    plane.grid.ny = 28;
    plane.grid.calculationMask.assign(40 * 28, true);
    plane.grid.statisticsMask.assign(40 * 28, true);
    return plane;
}

// Which points of a wall's panel, a reveal or a section a solid takes: the plane's own cut of the solids, with the
// margin kept around it in the plane.
TEST(SolidBodies, AVerticalPlaneLosesThePointsInSolidMatterOnly) {
    // A room's wall along y = 0 whose face stands a micrometre into the room, floor and ceiling slabs a micrometre
    // into it too; against the wall a partition's end 1.5 m high, a cabinet and a column.
    const std::vector<SolidBody> room{
        MakeSolidBody(Box({-0.2, -0.2, 0}, {4.2, 1e-6, 2.8})), MakeSolidBody(Box({-0.2, -0.2, -0.2}, {4.2, 4.2, 1e-6})),
        MakeSolidBody(Box({-0.2, -0.2, 2.8 - 1e-6}, {4.2, 4.2, 3.0})), MakeSolidBody(Box({1.0, 0, 0}, {1.1, 3, 1.5})),
        MakeSolidBody(Box({2.0, 0, 0}, {2.6, 0.6, 0.9}))};
    SolidFootprint column;
    column.outline = {{3.0, 0.0}, {3.3, 0.0}, {3.3, 0.3}, {3.0, 0.3}};
    column.top = 2.8;
    const std::vector<SolidFootprint> columns{column};
    const SolidIndex roomIndex = IndexSolids(columns, room);
    std::vector<SolidBody> roomOfManyFaces = room;
    roomOfManyFaces[3] = MakeSolidBody(Gridded(Box({1.0, 0, 0}, {1.1, 3, 1.5}), 5));
    roomOfManyFaces[1] = MakeSolidBody(Gridded(Box({-0.2, -0.2, -0.2}, {4.2, 4.2, 1e-6}), 5));
    ASSERT_EQ(roomOfManyFaces[3].faces.size(), 150u);
    const SolidIndex manyFacesIndex = IndexSolids(columns, roomOfManyFaces);
    // In (u, v): the partition's end, the cabinet's side, the column with its 2 cm beyond its ends, the slabs.
    const Rects cut{{1.0, 0, 1.1, 1.5},
                    {2.0, 0, 2.6, 0.9},
                    {3.0, -0.02, 3.3, 2.82},
                    {-0.2, -0.2, 4.2, 1e-6},
                    {-0.2, 2.8 - 1e-6, 4.2, 3.0}};

    // The bare room, its faces a micrometre and 3 mm in: the panel's first and last rows and columns lie exactly the
    // wall offset from its edges.
    const std::vector<SolidBody> bare{room[0], room[1], room[2]};
    const std::vector<SolidBody> bare3mm{MakeSolidBody(Box({-0.2, -0.2, 0}, {4.2, 0.003, 2.8})),
                                         MakeSolidBody(Box({-0.2, -0.2, -0.2}, {4.2, 4.2, 0.003})),
                                         MakeSolidBody(Box({-0.2, -0.2, 2.797}, {4.2, 4.2, 3.0})),
                                         MakeSolidBody(Box({-0.2, -0.2, 0}, {0.003, 4.2, 2.8})),
                                         MakeSolidBody(Box({3.997, -0.2, 0}, {4.2, 4.2, 2.8}))};
    const SolidIndex bareIndex = IndexSolids({}, bare), bare3mmIndex = IndexSolids({}, bare3mm);

    const std::vector<SolidBody> pod{MakeSolidBody(Pod())}, podInsideOut{MakeSolidBody(Pod(true))};
    const SolidIndex podIndex = IndexSolids({}, pod), insideOutIndex = IndexSolids({}, podInsideOut);

    // A plane at 30 degrees through a box: its stretch on the cut line, worked out by hand.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    const std::vector<SolidBody> block{MakeSolidBody(Box({1, 0, 0}, {2, 2, 1}))};
    const SolidIndex blockIndex = IndexSolids({}, block);
    const double t0 = 1.0 / c, t1 = std::min(2.0 / c, 2.0 / s); // the cut, 1 um off the plane, within 1e-6 of them

    const struct {
        const char* name;
        CalculationPlane plane;
        const SolidIndex& index;
        double margin;
        Out out;
    } cases[] = {
        // The wall's panel 1 cm before it keeps every point the wall's and slabs' faces leave it, the micrometre
        // slips aside; the partition's end, the cabinet and the column take theirs and the margin around them.
        {"wall panel", Wall({0, 0.01}, {1, 0}, {0, 1}), roomIndex, 0.05, Near(cut, 0.05)},
        {"wall panel, faces 1 um in", Wall({0, 0.01}, {1, 0}, {0, 1}), bareIndex, 0.05, kNone},
        {"wall panel, faces 3 mm in", Wall({0, 0.01}, {1, 0}, {0, 1}), bare3mmIndex, 0.05, kNone},
        {"wall panel, a partition and a floor of many faces", Wall({0, 0.01}, {1, 0}, {0, 1}), manyFacesIndex, 0.05,
         Near(cut, 0.05)},
        {"wall panel looking back at the wall", Wall({0, 0.01}, {1, 0}, {0, -1}), roomIndex, 0.05, Near(cut, 0.05)},
        // On the wall's face itself: looking into the room it keeps its points, looking into the wall it is in it.
        {"on the wall's face, looking out", Wall({0, 1e-6}, {1, 0}, {0, 1}), roomIndex, 0.05, Near(cut, 0.05)},
        {"on the wall's face, looking in", Wall({0, 1e-6}, {1, 0}, {0, -1}), roomIndex, 0.05,
         [](double, double) { return true; }},
        // A reveal keeps its 1 cm.
        {"reveal's offset", Wall({0, 0.01}, {1, 0}, {0, 1}), roomIndex, 0.01, Near(cut, 0.01)},
        // A section through a hollow pod: its walls, floor and roof, not its room.
        {"section through a pod", Wall({0, 2}, {1, 0}, {0, 1}), podIndex, 0.05, Near(kPodAcross, 0.05)},
        {"section through a pod inside out", Wall({0, 2}, {1, 0}, {0, -1}), insideOutIndex, 0.05,
         Near(kPodAcross, 0.05)},
        {"at 30 degrees", Wall({0, 0}, {c, s}, {-s, c}), blockIndex, 0.0, Near({{t0, 0, t1, 1}}, 0.0)},
    };
    for (const auto& k : cases)
        ExpectLeftOut(k.plane, k.index, k.margin, k.out, k.name);
}

// A horizontal plane over (0, 0)-(4, 4): nodes every 0.1 m from 0.05, all calculated and counted.
CalculationPlane Floor(double z, bool facesDown = false) {
    CalculationPlane plane;
    plane.facesDown = facesDown;
    plane.grid.x0 = plane.grid.y0 = 0.05;
    plane.grid.dx = plane.grid.dy = 0.1;
    plane.grid.nx = plane.grid.ny = 40;
    plane.grid.z = z;
    plane.grid.calculationMask.assign(40 * 40, true);
    plane.grid.statisticsMask.assign(40 * 40, true);
    return plane;
}

// The faces of a wall along y = 2 (x 0..4, 0.1 m thick, 2.8 m high) with a door 1.5..2.4 m wide and 2.1 m high:
// the outline of each side notched by the door, the jambs and the head, the top and the two pieces of the bottom.
Faces WallWithDoor() {
    const double y0 = 1.95, y1 = 2.05, d0 = 1.5, d1 = 2.4, head = 2.1, top = 2.8;
    Faces faces;
    for (const double y : {y0, y1})
        faces.push_back(
            {{0, y, 0}, {d0, y, 0}, {d0, y, head}, {d1, y, head}, {d1, y, 0}, {4, y, 0}, {4, y, top}, {0, y, top}});
    auto quad = [&faces](Point3D a, Point3D b, Point3D c, Point3D d) { faces.push_back({a, b, c, d}); };
    quad({0, y0, top}, {4, y0, top}, {4, y1, top}, {0, y1, top});
    quad({0, y0, 0}, {d0, y0, 0}, {d0, y1, 0}, {0, y1, 0});
    quad({d1, y0, 0}, {4, y0, 0}, {4, y1, 0}, {d1, y1, 0});
    quad({0, y0, 0}, {0, y1, 0}, {0, y1, top}, {0, y0, top});
    quad({4, y0, 0}, {4, y1, 0}, {4, y1, top}, {4, y0, top});
    quad({d0, y0, 0}, {d0, y1, 0}, {d0, y1, head}, {d0, y0, head});
    quad({d1, y0, 0}, {d1, y1, 0}, {d1, y1, head}, {d1, y0, head});
    quad({d0, y0, head}, {d1, y0, head}, {d1, y1, head}, {d0, y1, head});
    return faces;
}

// Which points of a work plane, a floor or a ceiling a solid takes, by its kind and where it stands: the expected
// set is written from the geometry (inside, or nearer than the margin to a face, or on one).
TEST(SolidBodies, AHorizontalPlaneLosesThePointsInSolidMatterOnly) {
    using Bodies = std::vector<SolidBody>;
    const Bodies noBodies;
    const Bodies partition{MakeSolidBody(Box({1.02, 1.93, 0}, {3.02, 2.03, 1.5}))};
    const Bodies partitionOfManyFaces{MakeSolidBody(Gridded(Box({1.02, 1.93, 0}, {3.02, 2.03, 1.5}), 5))};
    const Bodies fullWall{MakeSolidBody(Box({1.02, 1.93, 0}, {3.02, 2.03, 2.8}))};
    const Bodies doorWall{MakeSolidBody(WallWithDoor())};
    const Bodies desk{MakeSolidBody(Box({1, 1, 0}, {2, 2, 0.75}))};
    const Bodies onDesk{MakeSolidBody(Box({1, 1, 0.75}, {2, 2, 1.0}))};
    const Bodies block{MakeSolidBody(Box({1.03, 1.02, 0}, {1.98, 2.04, 0.5}))};
    const Bodies beamAt{MakeSolidBody(Box({0, 1, 2.79}, {4, 1.3, 3.0}))};
    const Bodies beamThrough{MakeSolidBody(Box({0, 1, 2.5}, {4, 1.3, 3.0}))};
    const Bodies offGrid{MakeSolidBody(Box({0.95, 0.95, 0}, {2.051, 2.049, 0.5}))};
    const Bodies twoShells{
        MakeSolidBody(Joined({Box({0.5, 0.5, 0.0}, {2.0, 1.5, 1.0}), Box({1.5, 1.0, 0.0}, {2.5, 3.0, 1.0})}))};
    const Bodies beyond{MakeSolidBody(Box({3.97, 1, 0}, {4.5, 2, 1}))};
    const Bodies everywhere{MakeSolidBody(Box({-1, -1, 0}, {5, 5, 1}))};
    // The room's wall along y = 0, its face a micrometre, 3 mm and 6 mm into the room from the outline, whose first
    // row of points lies exactly the wall offset (5 cm) from it.
    const Bodies wallMicrometreIn{MakeSolidBody(Box({-0.2, -0.2, 0}, {4.2, 1e-6, 2.8}))};
    const Bodies wall3mmIn{MakeSolidBody(Box({-0.2, -0.2, 0}, {4.2, 0.003, 2.8}))};
    const Bodies wall6mmIn{MakeSolidBody(Box({-0.2, -0.2, 0}, {4.2, 0.006, 2.8}))};
    const Bodies pod{MakeSolidBody(Pod())}, podInsideOut{MakeSolidBody(Pod(true))};
    const Bodies lone{MakeSolidBody(InwardBox({1, 1, 0}, {2, 2, 1}))};
    // An L of two boxes touching along y = 1, whose bounding box would take the notch.
    const Bodies l{MakeSolidBody(Joined({Box({0, 0, 0}, {2, 1, 1}), Box({0, 1, 0}, {1, 2, 1})}))};
    // A leg pushed into a desk's top, and the same leg with its faces turned, as a mirrored part can give it.
    const Bodies deskAndLeg{
        MakeSolidBody(Joined({Box({0, 0, 0.70}, {1.2, 0.8, 0.75}), Box({0.1, 0.1, 0}, {0.2, 0.2, 0.73})}))};
    const Bodies mirroredLeg{
        MakeSolidBody(Joined({Box({0, 0, 0.70}, {1.2, 0.8, 0.75}), InwardBox({0.1, 0.1, 0}, {0.2, 0.2, 0.73})}))};
    const Bodies podWithTable{MakeSolidBody(Joined({Pod(), Box({1, 1, 0.15}, {2, 2, 0.9})}))};
    const Bodies apart{MakeSolidBody(Joined({Box({0, 0, 0}, {1, 1, 1}), InwardBox({2, 0, 0}, {3, 1, 1})}))};
    const Bodies blockInBlock{
        MakeSolidBody(Joined({Box({0, 0, 0}, {2, 2, 2}), Box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5})}))};
    Rects podAndTable = kPodWallsInPlan;
    podAndTable.push_back({1, 1, 2, 2});
    SolidFootprint column;
    column.outline = {{3.0, 0.5}, {3.3, 0.5}, {3.3, 0.8}, {3.0, 0.8}};
    column.top = 2.7;
    const std::vector<SolidFootprint> columns{column};
    SolidFootprint cornerColumn;
    cornerColumn.outline = {{-0.2, -0.2}, {0.3, -0.2}, {0.3, 1e-6}, {-0.2, 1e-6}};
    cornerColumn.top = 2.8;
    const std::array<double, 4> wallRect{1.02, 1.93, 3.02, 2.03};
    const Out firstRow = [](double, double y) { return y < 0.1; };

    const struct {
        const char* name;
        const Bodies& bodies;
        std::vector<SolidFootprint> columns;
        double z;
        bool facesDown;
        double margin;
        Out out;
    } cases[] = {
        // A partition 1.5 m high takes points of the work plane and of the floor, none of the ceiling; a wall
        // reaching the ceiling takes the ceiling's points above it.
        {"partition, work plane", partition, {}, 0.75, false, 0.05, Near({wallRect}, 0.05)},
        {"partition, floor", partition, {}, 0.01, false, 0.05, Near({wallRect}, 0.05)},
        {"partition, ceiling", partition, {}, 2.79, true, 0.05, kNone},
        {"partition of many faces, work plane", partitionOfManyFaces, {}, 0.75, false, 0.05, Near({wallRect}, 0.05)},
        {"partition of many faces, at a row of its faces' corners",
         partitionOfManyFaces,
         {},
         0.6,
         false,
         0.05,
         Near({wallRect}, 0.05)},
        {"wall to the ceiling", fullWall, {}, 2.79, true, 0.05, Near({wallRect}, 0.05)},
        // The floor keeps its points in a doorway, the offset from the jambs kept; above the head the wall is whole.
        {"doorway, floor", doorWall, {}, 0.01, false, 0.05, Near({{0, 1.95, 1.5, 2.05}, {2.4, 1.95, 4, 2.05}}, 0.05)},
        {"above the door's head", doorWall, {}, 2.2, false, 0.05, Near({{0, 1.95, 4, 2.05}}, 0.05)},
        // A desk whose top is the plane's height: its top keeps points looking up, not those looking down.
        {"desk top at the plane", desk, {}, 0.75, false, 0.05, kNone},
        {"desk top seen from above", desk, {}, 0.75, true, 0.05, Near({{1, 1, 2, 2}}, 0.05)},
        {"box standing on the plane", onDesk, {}, 0.75, false, 0.05, Near({{1, 1, 2, 2}}, 0.05)},
        {"block on the floor", block, {}, 0.01, false, 0.05, Near({{1.03, 1.02, 1.98, 2.04}}, 0.05)},
        // A beam whose underside is the ceiling plane's level keeps the points under it; a deeper one takes them.
        {"beam's underside at the plane", beamAt, {}, 2.79, true, 0.05, kNone},
        {"beam through the plane", beamThrough, {}, 2.79, true, 0.05, Near({{0, 1, 4, 1.3}}, 0.05)},
        // Without a margin a point on a face is still out; one 1 mm beside it is in.
        {"no margin", offGrid, {}, 0.01, false, 0.0, Near({{0.95, 0.95, 2.051, 2.049}}, 0.0)},
        // Two overlapping shells of one element: their overlap is matter too.
        {"overlapping shells", twoShells, {}, 0.75, false, 0.0, Near({{0.5, 0.5, 2.0, 1.5}, {1.5, 1.0, 2.5, 3.0}}, 0)},
        // A column's footprint holds 2 cm beyond its ends.
        {"column", noBodies, columns, 2.72 - 1e-6, true, 0.05, Near({{3.0, 0.5, 3.3, 0.8}}, 0.05)},
        {"column below the plane", noBodies, columns, 2.72 + 1e-6, true, 0.05, kNone},
        // A body just beyond the grid's last nodes still keeps them off.
        {"beyond the last nodes", beyond, {}, 0.75, false, 0.05, Near({{3.97, 1, 4.5, 2}}, 0.05)},
        // Matter everywhere leaves the plane without points.
        {"covered", everywhere, {}, 0.75, false, 0.05, [](double, double) { return true; }},
        // The first row, at the wall offset from the outline, stays whole when the wall's face (or a column's)
        // stands up to a few millimetres into the room, on every kind of plane; 6 mm in, it goes.
        {"wall 1 um in, floor", wallMicrometreIn, {}, 0.01, false, 0.05, kNone},
        {"wall 1 um in, work plane", wallMicrometreIn, {}, 0.75, false, 0.05, kNone},
        {"wall 1 um in, ceiling", wallMicrometreIn, {}, 2.79, true, 0.05, kNone},
        {"wall 3 mm in, floor", wall3mmIn, {}, 0.01, false, 0.05, kNone},
        {"wall 3 mm in, ceiling", wall3mmIn, {}, 2.79, true, 0.05, kNone},
        {"column 1 um in, floor", noBodies, {cornerColumn}, 0.01, false, 0.05, kNone},
        {"wall 6 mm in, floor", wall6mmIn, {}, 0.01, false, 0.05, firstRow},
        {"wall 6 mm in, ceiling", wall6mmIn, {}, 2.79, true, 0.05, firstRow},
        // A hollow pod: its walls take their points and margin, its room keeps its own, on its floor and at the
        // work plane, whichever way its faces look.
        {"pod, work plane", pod, {}, 0.9, false, 0.05, Near(kPodWallsInPlan, 0.05)},
        {"pod, its room's floor", pod, {}, 0.16, false, 0.05, Near(kPodWallsInPlan, 0.05)},
        {"pod, its room's ceiling", pod, {}, 2.59, true, 0.05, Near(kPodWallsInPlan, 0.05)},
        {"pod inside out, work plane", podInsideOut, {}, 0.9, false, 0.05, Near(kPodWallsInPlan, 0.05)},
        {"pod, in its floor", pod, {}, 0.1, false, 0.05, [](double, double) { return true; }},
        // A lone shell facing in is a body.
        {"a lone box facing in", lone, {}, 0.5, false, 0.05, Near({{1, 1, 2, 2}}, 0.05)},
        // Shells of one element: apart, each is matter whichever way it faces; overlapping, their overlap is matter
        // (the leg's points inside the top), also when one is turned; a table in the pod's room is matter again, and
        // so is a block within a block.
        {"L", l, {}, 0.5, false, 0.0, Near({{0, 0, 2, 1}, {0, 1, 1, 2}}, 0.0)},
        {"leg in the top", deskAndLeg, {}, 0.72, false, 0.0, Near({{0, 0, 1.2, 0.8}}, 0.0)},
        {"leg under the top", deskAndLeg, {}, 0.5, false, 0.0, Near({{0.1, 0.1, 0.2, 0.2}}, 0.0)},
        {"mirrored leg in the top", mirroredLeg, {}, 0.72, false, 0.0, Near({{0, 0, 1.2, 0.8}}, 0.0)},
        {"mirrored leg under the top", mirroredLeg, {}, 0.5, false, 0.0, Near({{0.1, 0.1, 0.2, 0.2}}, 0.0)},
        {"pod's table", podWithTable, {}, 0.5, false, 0.0, Near(podAndTable, 0.0)},
        {"boxes apart, one facing in", apart, {}, 0.5, false, 0.0, Near({{0, 0, 1, 1}, {2, 0, 3, 1}}, 0.0)},
        {"a block within a block", blockInBlock, {}, 1.0, false, 0.0, Near({{0, 0, 2, 2}}, 0.0)},
    };
    for (const auto& c : cases)
        ExpectLeftOut(Floor(c.z, c.facesDown), IndexSolids(c.columns, c.bodies), c.margin, c.out, c.name);
}

// Rooms of a floor, their walls and furniture: the index gives each plane what every solid alone would take.
TEST(SolidBodies, TheIndexMissesNoSolidOfAFloor) {
    std::mt19937 random(51);
    std::uniform_real_distribution<double> at(0.0, 1.0);
    std::vector<SolidBody> bodies;
    std::vector<SolidFootprint> columns;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            const double x = 5.0 * c, y = 4.0 * r;
            bodies.push_back(MakeSolidBody(Box({x, y + 1.9, 0}, {x + 4.0 * at(random), y + 2.0, 1.5})));
            const double bx = x + 4.5 * at(random), by = y + 3.5 * at(random);
            bodies.push_back(MakeSolidBody(Box({bx, by, 0}, {bx + 0.6, by + 0.4, 0.75 + at(random)})));
            SolidFootprint column;
            column.outline = {{x + 4.8, y}, {x + 5.1, y}, {x + 5.1, y + 0.3}, {x + 4.8, y + 0.3}};
            column.top = 2.8;
            columns.push_back(column);
        }
    // Walls and a slab across the whole floor.
    bodies.push_back(MakeSolidBody(Box({-0.1, 10.0, 0}, {60.1, 10.2, 2.8})));
    bodies.push_back(MakeSolidBody(Box({30.0, -0.1, 0}, {30.2, 48.1, 2.8})));
    bodies.push_back(MakeSolidBody(Box({-0.1, -0.1, 0.6}, {60.1, 48.1, 0.8})));
    const SolidIndex index = IndexSolids(columns, bodies);
    std::vector<CalculationPlane> planes;
    for (const auto& [x0, y0] : {std::pair{0.05, 0.05}, {17.3, 9.1}, {29.0, 30.0}, {55.0, 44.0}}) {
        for (const double z : {0.01, 0.75}) {
            CalculationPlane& plane = planes.emplace_back();
            plane.grid.x0 = x0;
            plane.grid.y0 = y0;
            plane.grid.dx = plane.grid.dy = 0.15;
            plane.grid.nx = plane.grid.ny = 40;
            plane.grid.z = z;
        }
        // Walls' panels and sections along x, along y and across the floor.
        for (const auto& [ax, ay] : {std::pair{1.0, 0.0}, {0.0, 1.0}, {0.6, 0.8}}) {
            CalculationPlane& plane = planes.emplace_back();
            plane.vertical = true;
            plane.originX = x0, plane.originY = y0;
            plane.axisX = ax, plane.axisY = ay;
            plane.normalX = -ay, plane.normalY = ax;
            plane.grid.x0 = plane.grid.y0 = 0.05;
            plane.grid.dx = 0.15, plane.grid.dy = 0.1;
            plane.grid.nx = 40, plane.grid.ny = 28;
        }
    }
    for (CalculationPlane& plane : planes) {
        const std::size_t count = std::size_t(plane.grid.nx * plane.grid.ny);
        plane.grid.calculationMask.assign(count, true);
        plane.grid.statisticsMask.assign(count, true);
        CalculationPlane alone = plane;
        LeaveOutSolidsOnPlane(plane, index, 0.05);
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            const std::vector<SolidBody> one{bodies[b]};
            LeaveOutSolidsOnPlane(alone, IndexSolids({}, one), 0.05);
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::vector<SolidFootprint> one{columns[c]};
            LeaveOutSolidsOnPlane(alone, IndexSolids(one, {}), 0.05);
        }
        const std::string where = std::to_string(plane.originX) + ", " + std::to_string(plane.originY) + ", " +
                                  std::to_string(plane.grid.z) + (plane.vertical ? ", vertical" : "");
        EXPECT_EQ(plane.grid.calculationMask, alone.grid.calculationMask) << where;
        EXPECT_LT(GridPointCount(plane.grid), count) << where;
    }
}

} // namespace
