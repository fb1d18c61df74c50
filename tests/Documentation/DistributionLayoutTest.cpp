#include "Documentation/DistributionLayout.hpp"

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/CalculationGrid.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "Analysis/LuminaireFixtures.hpp"

using namespace Kandelor::Commands;
using Kandelor::Simulation::Luminaire;
using Kandelor::Simulation::Point2D;
using Kandelor::Simulation::Polygon2D;
using Kandelor::Simulation::SensorPoint;

namespace {

constexpr double kPi = 3.14159265358979323846;

DistributionRoom RoomOf(Polygon2D outline) {
    return ZoneOrientation(outline).room;
}

Polygon2D Rectangle(double w, double h) {
    return {{{0, 0}, {w, 0}, {w, h}, {0, h}}, {}};
}

// A Lambertian downlight of 1000 cd on its axis, hanging at z.
Luminaire Downlight(double z) {
    Luminaire l = AnalysisFixtures::LuminaireAt(AnalysisFixtures::Downlight(1000.0, 0.1, 0.1), 0, 0, z);
    l.settings.maintenanceFactor = 0.8;
    return l;
}

// A medium beam, I0 cos^8(gamma): hung low, its spacing, not the count, decides the uniformity.
Luminaire MediumBeam(double z) {
    Luminaire l = AnalysisFixtures::LuminaireAt(AnalysisFixtures::PhotometryOf([](double g, double) {
                                                    return g < 90 ? 3000.0 * std::pow(std::cos(g * kPi / 180), 8) : 0.0;
                                                }),
                                                0, 0, z);
    l.photometry.width = l.photometry.length = 0.1;
    l.settings.maintenanceFactor = 0.8;
    return l;
}

} // namespace

TEST(DistributionLayout, ZoneFrameFollowsTheFirstLongestWall) {
    const ZoneOrientationResult a = ZoneOrientation(Rectangle(6, 3));
    EXPECT_NEAR(a.angle, 0.0, 1e-12);
    EXPECT_NEAR(a.room.length, 6.0, 1e-12);
    EXPECT_NEAR(a.room.width, 3.0, 1e-12);
    EXPECT_NEAR(a.origin.x, 0.0, 1e-12);

    // The first long side runs toward -x: the frame turns half a turn and starts at the far corner.
    const ZoneOrientationResult b = ZoneOrientation({{{6, 3}, {0, 3}, {0, 0}, {6, 0}}, {}});
    EXPECT_NEAR(b.angle, kPi, 1e-12);
    EXPECT_NEAR(b.room.length, 6.0, 1e-12);
    EXPECT_NEAR(b.origin.x, 6.0, 1e-12);
    EXPECT_NEAR(b.origin.y, 3.0, 1e-12);
    const Point2D p = LayoutToPlan({1, 0.5}, b.angle, b.origin);
    EXPECT_NEAR(p.x, 5.0, 1e-12);
    EXPECT_NEAR(p.y, 2.5, 1e-12);

    // A rotated zone: local positions map back onto lines parallel to its longest wall.
    const double t = 0.4;
    Polygon2D turned = Rectangle(5, 2);
    for (Point2D& q : turned.outer) {
        q = RotatePoint(q, t);
        q = {q.x + 10, q.y - 3};
    }
    const ZoneOrientationResult c = ZoneOrientation(turned);
    EXPECT_NEAR(c.angle, t, 1e-12);
    const auto positions = LayoutPositions(c.room, 3, 1);
    ASSERT_EQ(positions.size(), 3u);
    const Point2D first = LayoutToPlan(positions[0], c.angle, c.origin);
    const Point2D last = LayoutToPlan(positions[2], c.angle, c.origin);
    EXPECT_NEAR(std::atan2(last.y - first.y, last.x - first.x), t, 1e-12);
}

TEST(DistributionLayout, CandidatesByCountAspectAndLimits) {
    const DistributionRoom room = RoomOf(Rectangle(6, 3));
    auto has = [](const std::vector<GridCandidate>& list, int c, int r) {
        for (const GridCandidate& g : list) {
            if (g.columns == c && g.rows == r) {
                return true;
            }
        }
        return false;
    };
    const auto list = ListGridCandidates(room, 300);
    EXPECT_TRUE(has(list, 3, 3)); // aspect exactly ln 2
    EXPECT_TRUE(has(list, 4, 1));
    EXPECT_FALSE(has(list, 5, 1));
    for (std::size_t i = 1; i < list.size(); ++i) {
        ASSERT_TRUE(list[i - 1].count < list[i].count ||
                    (list[i - 1].count == list[i].count && list[i - 1].aspect <= list[i].aspect));
    }
    // Square room: 2 x 3 and 3 x 2 tie in count and aspect.
    const auto square = ListGridCandidates(RoomOf(Rectangle(4, 4)), 300);
    EXPECT_TRUE(has(square, 2, 3) && has(square, 3, 2));

    // An L-shaped zone drops the cells in its cut-away corner.
    const DistributionRoom l = RoomOf({{{0, 0}, {6, 0}, {6, 3}, {3, 3}, {3, 6}, {0, 6}}, {}});
    EXPECT_EQ(LayoutPositions(l, 3, 3).size(), 8u); // the far corner's cell; centres on the cut count in

    // A corridor 130 times longer than wide: no grid passes the aspect test; the fallback keeps to 60 columns and
    // to the count limit.
    const DistributionRoom corridor = RoomOf(Rectangle(130, 1));
    const auto fallback = ListGridCandidates(corridor, 300);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].columns, 60);
    EXPECT_EQ(fallback[0].rows, 1);
    const auto limited = ListGridCandidates(corridor, 20);
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(limited[0].columns, 20);
    EXPECT_TRUE(ListGridCandidates(corridor, 0).empty());
    EXPECT_EQ(CandidateGrids(Downlight(2.7), corridor, 300, 0, 0).columns, 0); // nothing fits: said by columns 0
    EXPECT_EQ(CandidateGrids(Downlight(2.7), RoomOf({}), 300, 0, 300).columns, 0);
}

TEST(DistributionLayout, DirectPartIsTheSumOfIntensityCosineOverDistanceSquared) {
    const Luminaire model = Downlight(2.5);
    const std::vector<Point2D> positions{{1, 1}, {3, 1.5}, {2, 3}};
    const std::vector<SensorPoint> points{{0.5, 0.5, 0.8}, {2.2, 2.0, 0.8}, {3.9, 0.1, 0.0}, {1, 1, 2.5}};
    const std::vector<double> direct = DirectIlluminance(model, positions, points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        double expected = 0.0;
        for (const Point2D& p : positions) {
            const double dx = p.x - points[i].x;
            const double dy = p.y - points[i].y;
            const double dz = 2.5 - points[i].z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (dz <= 0.0) {
                continue; // at or below the node: no direct light
            }
            const double gamma = std::acos(dz / std::sqrt(d2)) * 180.0 / kPi;
            expected += Kandelor::Photometry::IntensityAt(model.photometry, gamma, 0.0) * (dz / std::sqrt(d2)) / d2;
        }
        EXPECT_NEAR(direct[i], expected, 1e-9 * std::max(1.0, expected)) << i;
    }
    EXPECT_EQ(direct[3], 0.0);
}

TEST(DistributionLayout, ReflectedPartOfOneReflectanceFollowsTheIntegratingSphere) {
    // Every surface of reflectance rho, an isotropic source in the middle of a cube: the light reflected onto the
    // middle plane is close to F rho / (A (1 - rho)), the mean of the interreflected light over all surfaces.
    for (double rho : {0.2, 0.5, 0.8}) {
        DistributionRoom room = RoomOf(Rectangle(4, 4));
        room.ceilingHeight = 4.0;
        room.workPlaneHeight = 1.9;
        room.taskBorder = 1.0;
        room.ceilingReflectance = room.wallReflectance = room.floorReflectance = rho;
        Luminaire model = AnalysisFixtures::LuminaireAt(
            AnalysisFixtures::PhotometryOf([](double, double) { return 1000.0; }), 0, 0, 2.0);
        model.settings.maintenanceFactor = 1.0;
        const auto grid = EstimateGrid(room);
        const LayoutEstimate estimate = EvaluateLayout(model, room, grid, 1, 1);
        ASSERT_EQ(estimate.positions.size(), 1u);
        std::vector<SensorPoint> nodes;
        for (const Point2D& p : Kandelor::Simulation::GridPoints(grid)) {
            nodes.push_back({p.x, p.y, grid.z});
        }
        const std::vector<double> direct = DirectIlluminance(model, estimate.positions, nodes);
        const double reflected = estimate.statistics.mean - Kandelor::Simulation::ZoneStatistics(grid, direct).mean;
        const double flux = Kandelor::Photometry::TotalLuminousFlux(model.photometry);
        EXPECT_NEAR(flux, 4000.0 * kPi, 1.0);
        const double expected = flux * rho / (6 * 16.0 * (1 - rho));
        // The middle of the faces, which the plane sees most, is brighter than their edges: a few percent above.
        EXPECT_NEAR(reflected, expected, 0.1 * expected) << rho;
    }
}

TEST(DistributionLayout, SearchReturnsTheSmallestGridThatMeetsTheTarget) {
    const DistributionRoom room = RoomOf(Rectangle(6, 4));
    const Luminaire model = Downlight(2.7);
    const LayoutEstimate chosen = CandidateGrids(model, room, 400, 0.0, 300);
    ASSERT_TRUE(chosen.meetsRequest);
    EXPECT_GE(std::round(chosen.statistics.mean), 400);
    EXPECT_EQ(chosen.positions.size(), std::size_t(chosen.columns * chosen.rows));
    // The grids just below it in count fall short.
    const auto count = static_cast<std::int32_t>(chosen.positions.size());
    for (const GridCandidate& c : ListGridCandidates(room, 300)) {
        if (c.count >= count) {
            break;
        }
        if (c.count < count - 3) {
            continue;
        }
        EXPECT_LT(std::round(EstimateLayout(model, room, c.columns, c.rows).statistics.mean), 400)
            << c.columns << " x " << c.rows;
    }
    // With uniformity too, never fewer luminaires.
    const LayoutEstimate both = CandidateGrids(model, room, 400, 0.7, 300);
    EXPECT_GE(both.positions.size(), chosen.positions.size());
    if (both.meetsRequest) {
        EXPECT_GE(std::round(both.statistics.uniformity * 100) / 100, 0.7);
    }
    // A target no grid reaches: the best seen, not meeting the request.
    const LayoutEstimate unreachable = CandidateGrids(model, room, 1e7, 0.0, 12);
    EXPECT_FALSE(unreachable.meetsRequest);
    EXPECT_EQ(unreachable.positions.size(), std::size_t(ListGridCandidates(room, 12).back().count));
}

TEST(DistributionLayout, LuminaireAtTheWorkPlaneGivesNoDirectLight) {
    DistributionRoom room = RoomOf(Rectangle(4, 4));
    room.ceilingReflectance = room.wallReflectance = room.floorReflectance = 0.0;
    const LayoutEstimate e = EstimateLayout(Downlight(room.workPlaneHeight), room, 2, 2);
    EXPECT_EQ(e.positions.size(), 4u);
    EXPECT_EQ(e.statistics.max, 0.0);
    // No position inside: zero statistics.
    const DistributionRoom l = RoomOf({{{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 6}, {0, 6}}, {}});
    const LayoutEstimate none = EstimateLayout(Downlight(2.7), l, 1, 1);
    EXPECT_TRUE(none.positions.empty());
    EXPECT_EQ(none.statistics.mean, 0.0);
}

// The search walks the sorted candidates to the first that meets the request, however many come before it; the
// tables that make it fast never decide a case near the request, and the answer has the exact estimate's numbers.
TEST(DistributionLayout, SortedSearchGoesOnToTheFirstGridThatMeetsAndAgreesWithTheExactEstimate) {
    const DistributionRoom room = RoomOf(Rectangle(12, 8));
    const Luminaire model = MediumBeam(2.2);
    const std::vector<GridCandidate> candidates = ListGridCandidates(room, 300);
    const double target = 525;
    const GridSearch search = SearchGrids(model, room, target, 0.7, 300, {});
    const LayoutEstimate& chosen = search.chosen;
    ASSERT_TRUE(chosen.meetsRequest);
    std::size_t before = 0;
    for (const GridCandidate& c : candidates) {
        if (c.columns == chosen.columns && c.rows == chosen.rows) {
            break;
        }
        ++before;
    }
    ASSERT_LT(before, candidates.size());
    EXPECT_GT(before, 24u) << "the case must need more evaluations than a capped search made";
    // Every grid before it falls short; checked with the exact estimate on the grids just before it.
    for (std::size_t k = before >= 4 ? before - 4 : 0; k < before; ++k) {
        const LayoutEstimate e = EstimateLayout(model, room, candidates[k].columns, candidates[k].rows);
        const bool meets =
            std::round(e.statistics.mean) >= target && std::round(e.statistics.uniformity * 100) / 100 >= 0.7 - 1e-9;
        EXPECT_FALSE(meets) << candidates[k].columns << " x " << candidates[k].rows;
    }
    // The answer carries the exact estimate's numbers, whatever the search used to get there.
    const LayoutEstimate exact = EstimateLayout(model, room, chosen.columns, chosen.rows);
    EXPECT_NEAR(chosen.statistics.mean, exact.statistics.mean, 1e-9 * exact.statistics.mean);
    EXPECT_NEAR(chosen.statistics.min, exact.statistics.min, 1e-9 * exact.statistics.min);
    EXPECT_NEAR(chosen.statistics.uniformity, exact.statistics.uniformity, 1e-9);
    // The illuminance alone is met first, by no more luminaires.
    ASSERT_TRUE(search.emOnly.meetsRequest);
    EXPECT_GE(std::round(search.emOnly.statistics.mean), target);
    EXPECT_LE(search.emOnly.positions.size(), chosen.positions.size());

    // Out of reach: every candidate is evaluated and the answer is the grid of greatest Em, the largest.
    const LayoutEstimate unreachable = CandidateGrids(model, room, 1e7, 0.0, 300);
    EXPECT_FALSE(unreachable.meetsRequest);
    EXPECT_EQ(unreachable.positions.size(), std::size_t(candidates.back().count));
}

TEST(DistributionLayout, SearchReportsProgressAndStopsOnCancel) {
    const DistributionRoom room = RoomOf(Rectangle(20, 14));
    std::vector<double> fractions;
    int asked = 0;
    SearchControl control;
    control.progress = [&](double f) { fractions.push_back(f); };
    control.cancelled = [&] { return ++asked > 3; };
    const GridSearch search = SearchGrids(Downlight(2.7), room, 1e7, 0.0, 300, control);
    EXPECT_TRUE(search.cancelled);
    EXPECT_EQ(asked, 4);
    ASSERT_EQ(fractions.size(), 4u);
    EXPECT_EQ(fractions[0], 0.0);
    EXPECT_GT(fractions[3], fractions[1]);
    EXPECT_LT(fractions[3], 1.0);
}

// A zone without area: no positions, no copies stacked on one line, and numbers, never NaN.
TEST(DistributionLayout, ZoneWithoutWidthGivesNoPositions) {
    for (const Polygon2D& flat : {Rectangle(6, 0), Polygon2D{{{0, 0}, {6, 0}, {3, 0}}, {}}}) {
        const DistributionRoom room = RoomOf(flat);
        EXPECT_TRUE(LayoutPositions(room, 2, 3).empty());
        const LayoutEstimate e = EstimateLayout(Downlight(2.7), room, 2, 3);
        EXPECT_TRUE(e.positions.empty());
        EXPECT_FALSE(std::isnan(e.statistics.mean));
        EXPECT_EQ(CandidateGrids(Downlight(2.7), room, 300, 0.7, 300).columns, 0);
    }
}

// The estimate reads the model's TILT factor where it hangs: factors of 0.5 halve Em and Emin, direct and reflected
// light alike; a model tilted 30 degrees over a table of 0.8 at 20 and 0.4 at 40 gives 0.6 of the same model without
// TILT data; all factors 0 leave every grid dark.
TEST(DistributionLayout, TheEstimateReadsTheTiltFactorWhereTheModelHangs) {
    const DistributionRoom room = RoomOf(Rectangle(6, 4));
    const auto withTilt = [](Luminaire l, std::vector<double> angles, std::vector<double> factors) {
        l.photometry.tiltMode = 1;
        l.photometry.tiltAngles = std::move(angles);
        l.photometry.tiltFactors = std::move(factors);
        return l;
    };
    Luminaire tilted = MediumBeam(2.7);
    tilted.settings.tiltAngle = 30;
    tilted.settings.tiltDirection = 45;
    const struct {
        const char* what;
        Luminaire plain;
        Luminaire read;
        double factor;
    } cases[] = {
        {"factors of 0.5", Downlight(2.7), withTilt(Downlight(2.7), {0, 90}, {0.5, 0.5}), 0.5},
        {"tilted 30 degrees", tilted, withTilt(tilted, {0, 20, 40, 90}, {1.0, 0.8, 0.4, 0.4}), 0.6},
        {"factors all 0", Downlight(2.7), withTilt(Downlight(2.7), {0, 90}, {0, 0}), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutEstimate plain = EstimateLayout(c.plain, room, 3, 2);
        const LayoutEstimate read = EstimateLayout(c.read, room, 3, 2);
        ASSERT_GT(plain.statistics.mean, 50.0);
        ASSERT_GT(plain.statistics.min, 10.0);
        EXPECT_NEAR(read.statistics.mean, c.factor * plain.statistics.mean, 1e-9 * plain.statistics.mean);
        EXPECT_NEAR(read.statistics.min, c.factor * plain.statistics.min, 1e-9 * plain.statistics.mean);
    }
}
