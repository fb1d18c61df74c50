#include "LightSources/OutlineIndex.hpp"
#include "Simulation/CalculationGrid.hpp"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace Kandelor::Simulation;

namespace {

struct Shape {
    std::string name;
    Polygon2D outline;
};

Polygon2D Rectangle(double x0, double y0, double x1, double y1) {
    return {.outer = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, .holes = {}};
}

// A round room whose wall zig-zags in and out at every vertex, as a finely drawn curved wall does.
Polygon2D ZigZagCircle(int vertices, double radius, double depth, Point2D centre) {
    Polygon2D outline;
    for (int k = 0; k < vertices; ++k) {
        const double angle = 2.0 * 3.141592653589793 * k / vertices;
        const double r = k % 2 == 0 ? radius : radius - depth;
        outline.outer.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
    return outline;
}

// Teeth on whole and half metres: their vertical edges and their ends lie on the grids' rows and columns.
Polygon2D Comb(int teeth) {
    Polygon2D outline;
    for (int t = 0; t < teeth; ++t) {
        outline.outer.push_back({t * 1.0, 0.0});
        outline.outer.push_back({t + 0.5, 0.0});
        outline.outer.push_back({t + 0.5, 3.0});
        outline.outer.push_back({t + 1.0, 3.0});
    }
    outline.outer.back() = {double(teeth), 0.0};
    outline.outer.push_back({double(teeth), 5.0});
    outline.outer.push_back({0.0, 5.0});
    return outline;
}

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    Polygon2D holed = Rectangle(0, 0, 10, 10);
    holed.holes = {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}, {{1, 1}, {2, 1}, {1.5, 3}}};
    shapes.push_back({"square with two holes", holed});
    // Concave, with a vertex pointing into the room and edges turning back.
    shapes.push_back(
        {"star", {.outer = {{0, 0}, {4, 2}, {8, 0}, {6, 4}, {8, 8}, {4, 6}, {0, 8}, {2, 4}}, .holes = {}}});
    // Collinear edges, a repeated vertex (an edge of no length) and a spike going out and back along one line.
    shapes.push_back(
        {"collinear and repeated",
         {.outer = {{0, 0}, {2, 0}, {4, 0}, {4, 0}, {6, 0}, {6, 3}, {6, 6}, {9, 6}, {6, 6}, {0, 6}, {0, 3}},
          .holes = {}}});
    // A hole of two points is a slit that counts for distances only; a hole of one point counts for nothing.
    Polygon2D slit = Rectangle(0, 0, 10, 5);
    slit.holes = {{{3, 2.5}, {7, 2.5}}, {{8, 1}}};
    shapes.push_back({"slit", slit});
    // A hole touching the outer ring at a vertex, and a hole inside a hole's box.
    Polygon2D touching = Rectangle(0, 0, 12, 8);
    touching.holes = {{{0, 4}, {3, 2}, {3, 6}}, {{6, 2}, {10, 2}, {10, 6}, {6, 6}}, {{7, 3}, {9, 3}, {8, 5}}};
    shapes.push_back({"touching holes", touching});
    shapes.push_back({"zig-zag circle", ZigZagCircle(4000, 10.0, 0.05, {0, 0})});
    // Far from the origin, where the edges' arithmetic rounds at a larger scale.
    shapes.push_back({"zig-zag circle far away", ZigZagCircle(3001, 7.0, 0.3, {125000.3, -98000.7})});
    shapes.push_back({"comb", Comb(300)});
    return shapes;
}

std::vector<Point2D> Vertices(const Polygon2D& outline) {
    std::vector<Point2D> all = outline.outer;
    for (const auto& hole : outline.holes)
        all.insert(all.end(), hole.begin(), hole.end());
    return all;
}

// Points where the answers are decided by a hair: the vertices, the edges' middles, points beside an edge just
// within and just beyond its tolerance, and points level with a vertex (the crossing test's half-open rule); then
// random points over the box and a little beyond.
std::vector<Point2D> TrickyPoints(const Polygon2D& outline, std::mt19937& random) {
    std::vector<Point2D> points;
    std::vector<std::vector<Point2D>> rings{outline.outer};
    rings.insert(rings.end(), outline.holes.begin(), outline.holes.end());
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Point2D& q : Vertices(outline)) {
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n && n >= 2; k += std::max<std::size_t>(1, n / 200)) {
            const Point2D a = ring[k], b = ring[(k + 1) % n];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const double nx = length > 0 ? -(b.y - a.y) / length : 0.0, ny = length > 0 ? (b.x - a.x) / length : 0.0;
            const Point2D middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
            points.push_back(a);
            points.push_back(middle);
            for (double off : {-2e-9, -9e-10, -1e-12, 1e-12, 9e-10, 2e-9, 1e-3})
                points.push_back({middle.x + off * nx, middle.y + off * ny});
            points.push_back({a.x + 1e-10, a.y});
            points.push_back({a.x - 1e-10, a.y});
            points.push_back({minX - 1.0 + (maxX - minX + 2.0) * unit(random), a.y});
        }
    }
    for (int k = 0; k < 3000; ++k)
        points.push_back(
            {minX - 0.5 + (maxX - minX + 1.0) * unit(random), minY - 0.5 + (maxY - minY + 1.0) * unit(random)});
    points.push_back({minX - 1000.0, (minY + maxY) / 2});
    points.push_back({maxX + 1e6, maxY + 1e6});
    return points;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool PlainCrossings(const Polygon2D& outline, Point2D p) {
    if (outline.outer.size() < 3 || !InsideRing(outline.outer, p))
        return false;
    for (const auto& hole : outline.holes)
        if (hole.size() >= 3 && InsideRing(hole, p))
            return false;
    return true;
}

} // namespace

TEST(OutlineIndex, AnswersAsThePlainFunctionsBitForBit) {
    std::mt19937 random(40);
    for (const Shape& shape : Shapes()) {
        const OutlineIndex index = OutlineIndexFor(shape.outline);
        ASSERT_TRUE(index.exact) << shape.name;
        int mismatches = 0;
        for (const Point2D& p : TrickyPoints(shape.outline, random)) {
            const double plain = DistanceToOutline(shape.outline, p), fast = DistanceToOutline(index, p);
            const bool inside = PointInPolygon(shape.outline, p), fastInside = PointInPolygon(index, p);
            if (!SameBits(plain, fast) || inside != fastInside) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << shape.name << " at (" << p.x << ", " << p.y << "): distance " << plain << " / "
                                  << fast << ", inside " << inside << " / " << fastInside;
            }
        }
        EXPECT_EQ(mismatches, 0) << shape.name;
    }
}

TEST(OutlineIndex, RowsCrossAsEachPointAlone) {
    std::mt19937 random(41);
    for (const Shape& shape : Shapes()) {
        const OutlineIndex index = OutlineIndexFor(shape.outline);
        std::vector<double> rows;
        double minX = 1e300, maxX = -1e300;
        for (const Point2D& q : Vertices(shape.outline)) {
            rows.push_back(q.y);
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        }
        std::uniform_real_distribution<double> spread(-0.5, 0.5);
        // Rows level with vertices; nodes on whole and half metres (on the comb's vertical edges and the vertices) or
        // wherever an odd spacing puts them.
        for (std::size_t r = 0; r < rows.size(); r += std::max<std::size_t>(1, rows.size() / 40)) {
            for (const double dx : {0.5, (maxX - minX) / 97.3}) {
                const double x0 = std::floor(minX) - 1.0 + (dx == 0.5 ? 0.0 : spread(random));
                const auto count = static_cast<std::int32_t>((maxX - x0) / dx) + 3;
                const std::vector<bool> row = RowInsideByCrossings(index, rows[r], x0, dx, count);
                ASSERT_EQ(row.size(), static_cast<std::size_t>(count));
                for (std::int32_t i = 0; i < count; ++i) {
                    const Point2D p{x0 + i * dx, rows[r]};
                    ASSERT_EQ(row[static_cast<std::size_t>(i)], PlainCrossings(shape.outline, p))
                        << shape.name << " at (" << p.x << ", " << p.y << ")";
                }
            }
        }
    }
}

// The grid's masks against the layout computed point by point with the plain functions.
TEST(OutlineIndex, GridMasksAsPointByPoint) {
    struct Case {
        std::string name;
        Polygon2D outline;
        GridOptions options;
    };
    std::vector<Case> cases;
    for (const Shape& shape : Shapes())
        cases.push_back({shape.name, shape.outline, GridOptions{}});
    cases.push_back({"comb, fine", Comb(40), GridOptions{.statisticsBorder = 0.3, .wallOffset = 0.0, .spacing = 0.05}});
    cases.push_back({"narrow corridor", Rectangle(0, 0, 8, 0.06), GridOptions{}});
    for (const Case& c : cases) {
        const CalculationGrid grid = CalculationGridFor(c.outline, 0.0, c.options);
        ASSERT_GT(grid.nx, 0) << c.name;
        std::vector<bool> calculated(grid.calculationMask.size()), statistics(grid.calculationMask.size());
        bool any = false, anyStatistics = false;
        for (std::int32_t j = 0; j < grid.ny; ++j)
            for (std::int32_t i = 0; i < grid.nx; ++i) {
                const Point2D p{grid.x0 + i * grid.dx, grid.y0 + j * grid.dy};
                const std::size_t k = static_cast<std::size_t>(j) * grid.nx + i;
                if (!PointInPolygon(c.outline, p))
                    continue;
                const double d = DistanceToOutline(c.outline, p);
                calculated[k] = d >= c.options.wallOffset - 1e-9;
                statistics[k] = calculated[k] && d >= c.options.statisticsBorder - 1e-9;
                any = any || calculated[k];
                anyStatistics = anyStatistics || statistics[k];
            }
        if (!any)
            for (std::int32_t j = 0; j < grid.ny; ++j)
                for (std::int32_t i = 0; i < grid.nx; ++i)
                    calculated[static_cast<std::size_t>(j) * grid.nx + i] =
                        PointInPolygon(c.outline, {grid.x0 + i * grid.dx, grid.y0 + j * grid.dy});
        if (!anyStatistics && c.options.statisticsBorder > 0.0)
            statistics = calculated;
        EXPECT_EQ(grid.calculationMask, calculated) << c.name;
        EXPECT_EQ(grid.statisticsMask, statistics) << c.name;
    }
}
