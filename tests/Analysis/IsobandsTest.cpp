#include "Analysis/Isobands.hpp"

#include <gtest/gtest.h>

#include "ContourFixtures.hpp"

using namespace Kandelor::Simulation;
using namespace AnalysisFixtures;

namespace {

double NetArea(const Polygon2D& polygon) {
    double area = std::abs(RingArea(polygon.outer));
    for (const auto& hole : polygon.holes) {
        area -= std::abs(RingArea(hole));
    }
    return area;
}

double TotalArea(const std::vector<Isoband>& bands) {
    double area = 0;
    for (const Isoband& band : bands) {
        for (const Polygon2D& polygon : band.polygons) {
            area += NetArea(polygon);
        }
    }
    return area;
}

// Area of the cells whose four corners have values.
double ValidCellArea(const GridValues& values) {
    const CalculationGrid& g = *values.grid;
    double area = 0;
    for (int j = 0; j + 1 < g.ny; ++j) {
        for (int i = 0; i + 1 < g.nx; ++i) {
            const bool valid =
                !std::isnan(values.values[i + g.nx * j]) && !std::isnan(values.values[i + 1 + g.nx * j]) &&
                !std::isnan(values.values[i + g.nx * (j + 1)]) && !std::isnan(values.values[i + 1 + g.nx * (j + 1)]);
            area += valid ? g.dx * g.dy : 0.0;
        }
    }
    return area;
}

void ExpectOrientation(const std::vector<Isoband>& bands) {
    for (const Isoband& band : bands) {
        for (const Polygon2D& polygon : band.polygons) {
            EXPECT_GT(RingArea(polygon.outer), 0.0);
            for (const auto& hole : polygon.holes) {
                EXPECT_LT(RingArea(hole), 0.0);
            }
        }
    }
}

} // namespace

TEST(Isobands, OneBandCoversTheValidCellsWithoutCollinearNodes) {
    const CalculationGrid grid = FullGrid(6, 4, 0.5, 1.0, 2.0);
    const GridValues values = Field(grid, [](double x, double y) { return 100 + x + y; });
    const std::vector<Isoband> bands = ComputeIsobands(values, {50, 500});
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].band, 1u);
    EXPECT_EQ(bands[0].lower, 50);
    EXPECT_EQ(bands[0].upper, 500);
    ASSERT_EQ(bands[0].polygons.size(), 1u);
    EXPECT_EQ(bands[0].polygons[0].outer.size(), 4u) << "straight sides lose their grid nodes";
    EXPECT_NEAR(RingArea(bands[0].polygons[0].outer), 2.5 * 1.5, 1e-12);

    const std::vector<Isoband> all = ComputeIsobands(values, {});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(std::isinf(all[0].lower) && all[0].lower < 0);
    EXPECT_TRUE(std::isinf(all[0].upper) && all[0].upper > 0);
    EXPECT_TRUE(ComputeIsobands(GridValues{}, {1}).empty());
    const CalculationGrid row = FullGrid(1, 5);
    EXPECT_TRUE(ComputeIsobands(Field(row, [](double, double y) { return y; }), {1}).empty());
}

TEST(Isobands, BandAreasAddUpToTheValidCells) {
    const CalculationGrid grid = FullGrid(40, 30, 0.25);
    GridValues values =
        Field(grid, [](double x, double y) { return 300 + 250 * std::sin(0.9 * x) * std::cos(1.1 * y) + 40 * x; });
    values.values[10 + 40 * 10] = kNaN;
    values.values[0 + 40 * 29] = kNaN;
    values.values[25 + 40 * 0] = kNaN;
    const std::vector<Isoband> bands = ComputeIsobands(values, {100, 200, 300, 500, 750});
    EXPECT_NEAR(TotalArea(bands), ValidCellArea(values), 1e-9);
    ExpectOrientation(bands);
    for (std::size_t k = 1; k < bands.size(); ++k) {
        EXPECT_GT(bands[k].band, bands[k - 1].band);
    }
    const std::vector<Isoband> again = ComputeIsobands(values, {100, 200, 300, 500, 750});
    ASSERT_EQ(again.size(), bands.size());
    for (std::size_t k = 0; k < bands.size(); ++k) {
        ASSERT_EQ(again[k].polygons.size(), bands[k].polygons.size());
        for (std::size_t m = 0; m < bands[k].polygons.size(); ++m) {
            EXPECT_EQ(again[k].polygons[m].outer.front().x, bands[k].polygons[m].outer.front().x);
            EXPECT_EQ(again[k].polygons[m].outer.size(), bands[k].polygons[m].outer.size());
        }
    }
}

TEST(Isobands, CentralPeakMakesOneHole) {
    const CalculationGrid grid = FullGrid(21, 21, 0.1);
    const GridValues values =
        Field(grid, [](double x, double y) { return 1000 * std::exp(-((x - 1) * (x - 1) + (y - 1) * (y - 1)) * 8); });
    const std::vector<Isoband> bands = ComputeIsobands(values, {500});
    ASSERT_EQ(bands.size(), 2u);
    ASSERT_EQ(bands[0].polygons.size(), 1u);
    ASSERT_EQ(bands[0].polygons[0].holes.size(), 1u);
    ASSERT_EQ(bands[1].polygons.size(), 1u);
    EXPECT_TRUE(bands[1].polygons[0].holes.empty());
    const auto& hole = bands[0].polygons[0].holes[0];
    const auto& top = bands[1].polygons[0].outer;
    ASSERT_EQ(hole.size(), top.size());
    EXPECT_NEAR(RingArea(hole), -RingArea(top), 1e-12) << "same crossings, opposite directions";
    EXPECT_NEAR(TotalArea(bands), 4.0, 1e-9);
}

TEST(Isobands, MissingNodeMakesAHoleOfFourCells) {
    const CalculationGrid grid = FullGrid(7, 7);
    GridValues values = Field(grid, [](double, double) { return 120.0; });
    values.values[3 + 7 * 3] = kNaN;
    const std::vector<Isoband> bands = ComputeIsobands(values, {100, 200});
    ASSERT_EQ(bands.size(), 1u);
    ASSERT_EQ(bands[0].polygons.size(), 1u);
    ASSERT_EQ(bands[0].polygons[0].holes.size(), 1u);
    EXPECT_NEAR(RingArea(bands[0].polygons[0].holes[0]), -4.0, 1e-12);
    EXPECT_NEAR(NetArea(bands[0].polygons[0]), 32.0, 1e-12);
}

TEST(Isobands, ValueOnALevelBelongsToTheUpperBand) {
    const CalculationGrid grid = FullGrid(3, 3);
    const GridValues values = Field(grid, [](double, double) { return 200.0; });
    const std::vector<Isoband> bands = ComputeIsobands(values, {100, 200, 300});
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].band, 2u);
}

TEST(Isobands, SaddleKeepsTheHighCornersJoined) {
    const CalculationGrid grid = FullGrid(2, 2);
    GridValues values{&grid, {10, 0, 0, 10}};                      // corners 0 and 2 high (nodes (0,0) and (1,1))
    const std::vector<Isoband> low = ComputeIsobands(values, {4}); // mean 5 at or above: joined
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[1].polygons.size(), 1u) << "one high piece through the centre";
    EXPECT_EQ(low[0].polygons.size(), 2u);
    const std::vector<Isoband> high = ComputeIsobands(values, {6});
    ASSERT_EQ(high.size(), 2u);
    EXPECT_EQ(high[1].polygons.size(), 2u);
    EXPECT_EQ(high[0].polygons.size(), 1u);
    EXPECT_NEAR(TotalArea(low), 1.0, 1e-12);
    EXPECT_NEAR(TotalArea(high), 1.0, 1e-12);
}

TEST(Isobands, RingHelpers) {
    const std::vector<Point2D> square{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2.00001}, {0, 2}};
    EXPECT_NEAR(RingArea(square), 4.00001, 1e-9);
    EXPECT_EQ(SimplifyRing(square).size(), 4u);
    EXPECT_EQ(RingArea({}), 0.0);
    const Polygon2D polygon{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}}}};
    EXPECT_TRUE(RingContainsPoint(polygon, {1, 1})) << "outer ring only";
    EXPECT_FALSE(RingContainsPoint(polygon, {3, 1}));
    EXPECT_FALSE(RingContainsPoint(Polygon2D{}, {0, 0}));
}
