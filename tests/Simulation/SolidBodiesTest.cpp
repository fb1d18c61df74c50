#include "Simulation/SolidBodies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

TEST(SolidBodies, ClosedSurfacesAreTold) {
    EXPECT_TRUE(IsClosedSurface(Box({0, 0, 0}, {1, 1, 1})));
    Faces open = Box({0, 0, 0}, {1, 1, 1});
    open.pop_back(); // a box without one side: a shelf, not a solid
    EXPECT_FALSE(IsClosedSurface(open));
    // Two shells in one element (a table top over a leg) are still closed.
    Faces two = Box({0, 0, 0.7}, {1.2, 0.8, 0.75});
    for (auto& face : Box({0.5, 0.3, 0}, {0.7, 0.5, 0.7}))
        two.push_back(face);
    EXPECT_TRUE(IsClosedSurface(two));
    EXPECT_FALSE(MakeClosedSolidBody(open).has_value());
    // The two shells are told apart, each face in its own.
    const std::optional<SolidBody> body = MakeClosedSolidBody(two);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->shellOfFace, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(IsClosedSurface({}));
    EXPECT_FALSE(IsClosedSurface({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})); // a single triangle
}

TEST(SolidBodies, PointsInsideAndOutside) {
    // An L-shaped body: a box with a notch, so that the bounding box alone would say "inside" in the notch.
    Faces l = Box({0, 0, 0}, {2, 1, 1});
    for (auto& face : Box({0, 1, 0}, {1, 2, 1}))
        l.push_back(face);
    // The two boxes touch along y = 1: a ray from inside one that passes into the other crosses both faces there.
    ASSERT_TRUE(IsClosedSurface(l));
    const SolidBody body = MakeSolidBody(l);
    const struct {
        Point3D p;
        bool inside;
    } cases[] = {{{0.5, 0.5, 0.5}, true},  {{1.5, 0.5, 0.2}, true},  {{0.5, 1.5, 0.9}, true},  {{1.5, 1.5, 0.5}, false},
                 {{2.5, 0.5, 0.5}, false}, {{0.5, 0.5, 1.2}, false}, {{0.5, 0.5, -0.1}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(InsideSolidBody(body, c.p), c.inside) << c.p.x << ", " << c.p.y << ", " << c.p.z;

    // Two shells of one element that overlap (a leg pushed into a desk's top): a point in both is inside.
    Faces desk = Box({0, 0, 0.70}, {1.2, 0.8, 0.75});
    for (auto& face : Box({0.1, 0.1, 0}, {0.2, 0.2, 0.73}))
        desk.push_back(face);
    const SolidBody overlapping = MakeSolidBody(desk);
    EXPECT_TRUE(InsideSolidBody(overlapping, {0.15, 0.15, 0.72}));
    EXPECT_TRUE(InsideSolidBody(overlapping, {0.15, 0.15, 0.5}));
    EXPECT_TRUE(InsideSolidBody(overlapping, {0.6, 0.4, 0.74}));
    EXPECT_FALSE(InsideSolidBody(overlapping, {0.6, 0.4, 0.5}));
}

// A vertical plane along y = 2 from x 0 to 4, 2.8 m high: a table box and a column stand in it.
TEST(SolidBodies, AVerticalPlaneLosesThePointsInsideSolidsOnly) {
    CalculationPlane plane;
    plane.vertical = true;
    plane.originX = 0.0;
    plane.originY = 2.0;
    plane.axisX = 1.0;
    plane.axisY = 0.0;
    plane.grid.x0 = 0.05;
    plane.grid.y0 = 0.05;
    plane.grid.dx = plane.grid.dy = 0.1;
    plane.grid.nx = 40;
    plane.grid.ny = 28;
    plane.grid.calculationMask.assign(40 * 28, true);
    plane.grid.statisticsMask.assign(40 * 28, true);
    const SolidBody table = MakeSolidBody(Box({1.0, 1.5, 0.0}, {2.0, 2.5, 0.7}));
    SolidFootprint column;
    column.outline = {{3.0, 1.8}, {3.3, 1.8}, {3.3, 2.1}, {3.0, 2.1}};
    column.bottom = 0.0;
    column.top = 2.8;
    const std::size_t left = LeaveOutSolidsOnVerticalPlane(plane, {column}, {table}, 0.04);
    for (std::int32_t j = 0; j < 28; ++j)
        for (std::int32_t i = 0; i < 40; ++i) {
            const double x = 0.05 + 0.1 * i, z = 0.05 + 0.1 * j;
            // In the table: x 1..2 below 0.7; in the column or within 4 cm of its faces: x 2.96..3.34.
            const bool out = (x > 1.0 && x < 2.0 && z < 0.7) || (x > 2.96 && x < 3.34);
            const std::size_t k = std::size_t(j) * 40 + std::size_t(i);
            EXPECT_EQ(plane.grid.calculationMask[k], !out) << x << ", " << z;
            EXPECT_EQ(plane.grid.statisticsMask[k], !out) << x << ", " << z;
        }
    EXPECT_EQ(left, std::size_t(10 * 7 + 3 * 28));
    // A horizontal plane is the plan's to thin out.
    CalculationPlane flat = plane;
    flat.vertical = false;
    flat.grid.calculationMask.assign(40 * 28, true);
    EXPECT_EQ(LeaveOutSolidsOnVerticalPlane(flat, {column}, {table}, 0.04), 0u);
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

// Plan distance from a point to an axis-aligned rectangle, 0 inside.
double ToRect(double x, double y, double x0, double y0, double x1, double y1) {
    return std::hypot(std::max({x0 - x, 0.0, x - x1}), std::max({y0 - y, 0.0, y - y1}));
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
    using Out = std::function<bool(double, double)>;
    // Inside the rectangles, or nearer to one than the margin, or on one.
    auto near = [](std::vector<std::array<double, 4>> rects, double margin) -> Out {
        return [=](double x, double y) {
            double d = 1e30;
            for (const auto& [x0, y0, x1, y1] : rects)
                d = std::min(d, ToRect(x, y, x0, y0, x1, y1));
            return d < margin - 1e-9 || d <= 1e-9;
        };
    };
    const Out none = [](double, double) { return false; };
    using Bodies = std::vector<SolidBody>;
    const Bodies noBodies;
    const Bodies partition{MakeSolidBody(Box({1.02, 1.93, 0}, {3.02, 2.03, 1.5}))};
    const Bodies fullWall{MakeSolidBody(Box({1.02, 1.93, 0}, {3.02, 2.03, 2.8}))};
    const Bodies doorWall{MakeSolidBody(WallWithDoor())};
    const Bodies desk{MakeSolidBody(Box({1, 1, 0}, {2, 2, 0.75}))};
    const Bodies onDesk{MakeSolidBody(Box({1, 1, 0.75}, {2, 2, 1.0}))};
    const Bodies block{MakeSolidBody(Box({1.03, 1.02, 0}, {1.98, 2.04, 0.5}))};
    const Bodies beamAt{MakeSolidBody(Box({0, 1, 2.79}, {4, 1.3, 3.0}))};
    const Bodies beamThrough{MakeSolidBody(Box({0, 1, 2.5}, {4, 1.3, 3.0}))};
    const Bodies offGrid{MakeSolidBody(Box({0.95, 0.95, 0}, {2.051, 2.049, 0.5}))};
    Faces lDesk = Box({0.5, 0.5, 0.0}, {2.0, 1.5, 1.0});
    for (auto& face : Box({1.5, 1.0, 0.0}, {2.5, 3.0, 1.0}))
        lDesk.push_back(face);
    const Bodies twoShells{MakeSolidBody(lDesk)};
    const Bodies beyond{MakeSolidBody(Box({3.97, 1, 0}, {4.5, 2, 1}))};
    const Bodies everywhere{MakeSolidBody(Box({-1, -1, 0}, {5, 5, 1}))};
    SolidFootprint column;
    column.outline = {{3.0, 0.5}, {3.3, 0.5}, {3.3, 0.8}, {3.0, 0.8}};
    column.top = 2.7;
    const std::vector<SolidFootprint> columns{column};
    const std::array<double, 4> wallRect{1.02, 1.93, 3.02, 2.03};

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
        {"partition, work plane", partition, {}, 0.75, false, 0.05, near({wallRect}, 0.05)},
        {"partition, floor", partition, {}, 0.01, false, 0.05, near({wallRect}, 0.05)},
        {"partition, ceiling", partition, {}, 2.79, true, 0.05, none},
        {"wall to the ceiling", fullWall, {}, 2.79, true, 0.05, near({wallRect}, 0.05)},
        // The floor keeps its points in a doorway, the offset from the jambs kept; above the head the wall is whole.
        {"doorway, floor", doorWall, {}, 0.01, false, 0.05, near({{0, 1.95, 1.5, 2.05}, {2.4, 1.95, 4, 2.05}}, 0.05)},
        {"above the door's head", doorWall, {}, 2.2, false, 0.05, near({{0, 1.95, 4, 2.05}}, 0.05)},
        // A desk whose top is the plane's height: its top keeps points looking up, not those looking down.
        {"desk top at the plane", desk, {}, 0.75, false, 0.05, none},
        {"desk top seen from above", desk, {}, 0.75, true, 0.05, near({{1, 1, 2, 2}}, 0.05)},
        {"box standing on the plane", onDesk, {}, 0.75, false, 0.05, near({{1, 1, 2, 2}}, 0.05)},
        {"block on the floor", block, {}, 0.01, false, 0.05, near({{1.03, 1.02, 1.98, 2.04}}, 0.05)},
        // A beam whose underside is the ceiling plane's level keeps the points under it; a deeper one takes them.
        {"beam's underside at the plane", beamAt, {}, 2.79, true, 0.05, none},
        {"beam through the plane", beamThrough, {}, 2.79, true, 0.05, near({{0, 1, 4, 1.3}}, 0.05)},
        // Without a margin a point on a face is still out; one 1 mm beside it is in.
        {"no margin", offGrid, {}, 0.01, false, 0.0, near({{0.95, 0.95, 2.051, 2.049}}, 0.0)},
        // Two overlapping shells of one element: their overlap is matter too.
        {"overlapping shells", twoShells, {}, 0.75, false, 0.0, near({{0.5, 0.5, 2.0, 1.5}, {1.5, 1.0, 2.5, 3.0}}, 0)},
        // A column's footprint holds 2 cm beyond its ends.
        {"column", noBodies, columns, 2.72 - 1e-6, true, 0.05, near({{3.0, 0.5, 3.3, 0.8}}, 0.05)},
        {"column below the plane", noBodies, columns, 2.72 + 1e-6, true, 0.05, none},
        // A body just beyond the grid's last nodes still keeps them off.
        {"beyond the last nodes", beyond, {}, 0.75, false, 0.05, near({{3.97, 1, 4.5, 2}}, 0.05)},
        // Matter everywhere leaves the plane without points.
        {"covered", everywhere, {}, 0.75, false, 0.05, [](double, double) { return true; }},
    };
    for (const auto& c : cases) {
        CalculationPlane plane = Floor(c.z, c.facesDown);
        const SolidIndex index = IndexSolids(c.columns, c.bodies);
        const std::size_t left = LeaveOutSolidsOnHorizontalPlane(plane, index, c.margin);
        std::size_t expected = 0, mismatches = 0;
        for (std::int32_t j = 0; j < 40; ++j)
            for (std::int32_t i = 0; i < 40; ++i) {
                const double x = 0.05 + i * 0.1, y = 0.05 + j * 0.1;
                const bool out = c.out(x, y);
                expected += out ? 1 : 0;
                const std::size_t k = std::size_t(j) * 40 + std::size_t(i);
                if (plane.grid.calculationMask[k] == out || plane.grid.statisticsMask[k] == out) {
                    EXPECT_LT(++mismatches, 4u) << c.name << ": " << x << ", " << y;
                }
            }
        EXPECT_EQ(left, expected) << c.name;
        EXPECT_EQ(GridPointCount(plane.grid), 1600 - expected) << c.name;
    }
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
    for (const auto& [x0, y0] : {std::pair{0.05, 0.05}, {17.3, 9.1}, {29.0, 30.0}, {55.0, 44.0}}) {
        for (const double z : {0.01, 0.75}) {
            CalculationPlane plane;
            plane.grid.x0 = x0;
            plane.grid.y0 = y0;
            plane.grid.dx = plane.grid.dy = 0.15;
            plane.grid.nx = plane.grid.ny = 40;
            plane.grid.z = z;
            plane.grid.calculationMask.assign(1600, true);
            plane.grid.statisticsMask.assign(1600, true);
            CalculationPlane alone = plane;
            LeaveOutSolidsOnHorizontalPlane(plane, index, 0.05);
            for (std::size_t b = 0; b < bodies.size(); ++b) {
                const std::vector<SolidBody> one{bodies[b]};
                LeaveOutSolidsOnHorizontalPlane(alone, IndexSolids({}, one), 0.05);
            }
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const std::vector<SolidFootprint> one{columns[c]};
                LeaveOutSolidsOnHorizontalPlane(alone, IndexSolids(one, {}), 0.05);
            }
            EXPECT_EQ(plane.grid.calculationMask, alone.grid.calculationMask) << x0 << ", " << y0 << ", " << z;
            EXPECT_LT(GridPointCount(plane.grid), 1600u);
        }
    }
}

} // namespace
