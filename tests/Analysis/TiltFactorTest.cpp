// The TILT factor the analysis reads against the one the calculation applies: the same luminaire calculated by the
// program's Radiance road (ies2rad, xform, rtrace, direct light only) and by the analysis's intensities, point by
// point, for every lamp geometry, tilted, turned, C0-rotated and mirrored, inside the table, between its angles, folded
// into a table that ends at 90 degrees and past its first angle.

#include "Analysis/TiltFactor.hpp"
#include "Analysis/AnalysisLuminaire.hpp"
#include "Simulation/SimulationRun.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/TestFolder.hpp"

namespace S = Kandelor::Simulation;
namespace P = Kandelor::Photometry;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Light that depends on the C plane and not on gamma, a point source: every direction lit, and a C axis turned the
// wrong way shows as well as a factor read at the wrong angle.
P::IesPhotometry LopsidedWithTilt(std::int32_t geometry, std::vector<double> angles, std::vector<double> factors) {
    P::IesPhotometry p;
    for (int g = 0; g <= 180; g += 10)
        p.verticalAngles.push_back(g);
    p.horizontalAngles = {0.0, 90.0, 180.0, 270.0, 360.0};
    for (double cd : {1000.0, 250.0, 600.0, 100.0, 1000.0})
        p.candela.emplace_back(p.verticalAngles.size(), cd);
    p.tiltMode = 1;
    p.tiltGeometry = geometry;
    p.tiltAngles = std::move(angles);
    p.tiltFactors = std::move(factors);
    return p;
}

// Every 30 degrees from 0 to 180, no two factors alike.
const std::vector<double> kAngles{0, 30, 60, 90, 120, 150, 180};
const std::vector<double> kFactors{1.0, 0.8, 0.35, 0.6, 0.15, 0.9, 0.5};

struct Case {
    const char* what;
    std::int32_t geometry;
    double c0, tilt, tiltDirection, turnDegrees;
    bool mirrored;
    double factor; // what Radiance reads, worked out by hand from its tilt.cal
    std::vector<double> angles = kAngles;
    std::vector<double> factors = kFactors;
};

// Direct illuminance on an upward surface at the point, from the analysis's intensity toward it.
double AnalysisDirect(const S::Luminaire& luminaire, S::Point3D point) {
    const S::CalculationLuminaire calculation(luminaire);
    const S::Point3D c = calculation.centre;
    const double dx = point.x - c.x, dy = point.y - c.y, dz = point.z - c.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    return S::LuminaireIntensityToward(calculation, point) * (-dz / std::sqrt(d2)) / d2;
}

} // namespace

TEST(TiltFactor, TheAnalysisReadsTheFactorTheCalculationApplies) {
    const Kandelor::Radiance::Installation radiance = SimulationTest::ProjectRadiance();
    ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    SimulationTest::TestFolder folder;
    const Case cases[] = {
        {"lamp vertical, upright: the factor at 0", 1, 0, 0, 0, 0, false, 1.0},
        {"lamp vertical, tilted 45: between 30 and 60", 1, 0, 45, 60, 25, false, 0.575},
        {"lamp vertical, tilted 135, C0 and turn: between 120 and 150", 1, 40, 135, -30, 110, true, 0.525},
        {"lamp vertical, tilted 30 towards 20 degrees: half way from 1 to 0",
         1,
         0,
         30,
         20,
         0,
         false,
         0.5,
         {0, 20, 40, 90},
         {1.0, 0.7, 0.3, 0.3}},
        {"table ending at 90, tilted 120: read folded, at 60",
         1,
         0,
         120,
         0,
         0,
         false,
         0.3,
         {0, 30, 60, 90},
         {1.0, 0.7, 0.3, 0.5}},
        // Radiance reads a horizontal lamp's factor from the world's y axis in the luminaire's axes.
        {"lamp horizontal (3), upright along the world's y: at 90", 3, 0, 0, 0, 0, false, 0.6},
        {"lamp horizontal (3), upright turned 90 degrees: at 0", 3, 0, 0, 0, 90, false, 1.0},
        {"lamp horizontal (3), tilted 30 across its y axis: at 60", 3, 0, 30, 90, 0, false, 0.35},
        {"lamp horizontal (3), tilted, turned, C0-rotated and mirrored", 3, 20, 30, 60, 33, true, -1.0},
        // Past the first angle Radiance goes on linearly for one step, then falls off as 1 / steps.
        {"lamp horizontal (2), upright turned 90 degrees: at -90, three steps before 0", 2, 0, 0, 0, 90, false,
         (2 * 1.0 - 0.8) / 3},
        {"lamp horizontal (2), tilted 40 towards 45, turned 10", 2, 0, 40, 45, 10, false, -1.0},
    };
    const std::vector<double> xs{-1.5, -0.5, 0.5, 1.5};
    const std::vector<double> ys{-1.0, 0.25, 1.25};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        S::Luminaire lum;
        lum.name = "inclinada";
        lum.photometry = LopsidedWithTilt(k.geometry, k.angles, k.factors);
        lum.settings.maintenanceFactor = 1.0;
        lum.settings.c0Rotation = k.c0;
        lum.settings.tiltAngle = k.tilt;
        lum.settings.tiltDirection = k.tiltDirection;
        lum.rotation = k.turnDegrees * kPi / 180.0;
        lum.mirrored = k.mirrored;
        lum.z = 3.0;
        const double factor = S::LuminaireTiltFactor(lum);
        if (k.factor >= 0.0) {
            EXPECT_NEAR(factor, k.factor, 1e-9);
        }
        S::Scene scene;
        scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
        scene.polygons.push_back(SimulationTest::Floor(0, 10.0, 0.0));
        scene.luminaires = {lum};
        for (double y : ys)
            scene.planes.push_back(SimulationTest::PointRow("linha", xs, y, 0.8));
        const S::SimulationResult r =
            S::RunSimulation(scene, SimulationTest::DirectOnlyOptions(radiance, folder.path / "calculo"), {}, {}, {});
        ASSERT_TRUE(r.ok) << r.error;
        S::Luminaire untilted = lum;
        untilted.photometry.tiltMode = 0;
        double worst = 0.0;
        for (std::size_t row = 0; row < ys.size(); ++row) {
            ASSERT_EQ(r.zones[row].illuminance.size(), xs.size());
            for (std::size_t i = 0; i < xs.size(); ++i) {
                const S::Point3D point{xs[i], ys[row], 0.8};
                const double calculated = r.zones[row].illuminance[i];
                const double analysed = AnalysisDirect(lum, point);
                // Radiance samples the 1 mm source 0.5 mm below its centre: 2 % covers that, far below the
                // factors' steps.
                EXPECT_NEAR(analysed, calculated, 0.02 * calculated) << xs[i] << ", " << ys[row];
                worst = std::max(worst, std::abs(analysed - calculated) / calculated);
                // Without the factor the analysis would miss the calculation (unless the factor read is 1).
                if (std::abs(factor - 1.0) > 0.05) {
                    EXPECT_GT(std::abs(AnalysisDirect(untilted, point) - calculated), 0.04 * calculated);
                }
            }
        }
        std::printf("%s: fator %.6f, maior desvio do Radiance %.3f %%\n", k.what, factor, 100.0 * worst);
    }
}
