#include "Simulation/SolidBodies.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Kandelor::Simulation;

using Faces = std::vector<std::vector<Point3D>>;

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

} // namespace
