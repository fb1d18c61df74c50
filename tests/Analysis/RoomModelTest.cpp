#include "Analysis/RoomModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "LuminaireFixtures.hpp"
#include "Photometry/IesPhotometry.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;
using namespace AnalysisFixtures;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Exitance of every patch of a box lit by the given luminaires, through the model's own steps.
double TotalExitance(const RoomBox& box, const std::vector<Luminaire>& luminaires, double patchSize, double& emitted) {
    const std::vector<RoomPatch> patches = BuildRoomPatches(box.sizeX, box.sizeY, box.height, box, patchSize);
    std::vector<CalculationLuminaire> calculation;
    emitted = 0;
    for (const Luminaire& l : luminaires) {
        calculation.emplace_back(l);
        emitted += Photometry::TotalLuminousFlux(calculation.back().photometry) * calculation.back().fluxFactor;
    }
    std::vector<PreparedLuminaire> prepared;
    for (const CalculationLuminaire& c : calculation) {
        prepared.push_back(PrepareLuminaire(c.luminaire, c.photometry));
    }
    std::vector<double> E = DirectPatchIlluminance(patches, prepared);
    ScaleToEmittedFlux(patches, emitted, E);
    std::vector<float> f;
    std::string error;
    EXPECT_TRUE(BuildFormFactors(patches, f, error));
    const std::vector<double> M = SolveExitance(patches, E, f);
    double total = 0;
    for (std::size_t k = 0; k < patches.size(); ++k) {
        total += M[k] * patches[k].area;
    }
    return total;
}

} // namespace

TEST(RoomModel, IntegratingCavityHoldsRhoPhiOverOneMinusRho) {
    const auto isotropic = PhotometryOf([](double, double) { return 100.0; });
    for (const double rho : {0.2, 0.5, 0.8}) {
        const RoomBox box{4, 3, 2.8, rho, rho, rho};
        double emitted = 0;
        const double total = TotalExitance(box, {LuminaireAt(isotropic, 1.3, 1.1, 2.0)}, 0.5, emitted);
        EXPECT_NEAR(emitted, 4 * kPi * 100, 0.01 * 4 * kPi * 100);
        EXPECT_NEAR(total, rho * emitted / (1 - rho), 1e-4 * rho * emitted / (1 - rho)) << rho;
    }
}

TEST(RoomModel, BlackRoomReflectsNothing) {
    const auto isotropic = PhotometryOf([](double, double) { return 100.0; });
    const RoomBox box{4, 3, 2.8, 0, 0, 0};
    double fraction = -1;
    const std::vector<double> E = ComputeRoomIlluminance(
        box, {LuminaireAt(isotropic, 2, 1.5, 2.5)}, {{2, 1.5, 1.2, 1, 0, 0}, {1, 1, 0.8, 0, 0, 1}}, 0.5, &fraction);
    ASSERT_EQ(E.size(), 2u);
    EXPECT_EQ(E[0], 0.0);
    EXPECT_EQ(E[1], 0.0);
    EXPECT_NEAR(fraction, 1.0, 0.03) << "an isotropic source inside a closed box lights only its surfaces";

    double none = -1;
    const std::vector<double> dark =
        ComputeRoomIlluminance(RoomBox{4, 3, 2.8, 0.7, 0.5, 0.2}, {}, {{2, 1.5, 1.2, 1, 0, 0}}, 0.5, &none);
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0], 0.0);
    EXPECT_EQ(none, 0.0);
}

TEST(RoomModel, LightOfALuminaireOnTheCeilingReachesTheRoomWhole) {
    // Upward light of a luminaire mounted on the ceiling lands on the ceiling; what it emits equals what the
    // surfaces receive directly, before any rescaling, in general rooms and in regular layouts alike.
    struct Case {
        const char* name;
        std::function<double(double, double)> intensity;
        double upShare;
    };
    const Case cases[] = {
        {"isotropic", [](double, double) { return 100.0; }, 0.5},
        {"uplight", [](double g, double) { return g > 90 ? 300.0 * std::abs(std::cos(g * kPi / 180)) : 0.0; }, 1.0},
        {"direct-indirect",
         [](double g, double) { return g < 90 ? 400.0 * std::cos(g * kPi / 180) : 150.0 * -std::cos(g * kPi / 180); },
         150.0 / 550.0},
    };
    const RoomBox box{4, 3, 2.8, 0.7, 0.5, 0.2};
    const std::vector<RoomPatch> patches = BuildRoomPatches(box.sizeX, box.sizeY, box.height, box, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Photometry::IesPhotometry photometry = PhotometryOf(c.intensity);
        const double emitted = Photometry::TotalLuminousFlux(photometry);
        const Luminaire on = LuminaireAt(photometry, 1.3, 1.1, box.height);
        const PreparedLuminaire prepared = PrepareLuminaire(on, photometry);
        const std::vector<Point3D> layout{{1.3, 1.1, box.height}, {2.7, 1.9, box.height}};
        const std::vector<double> one = DirectPatchIlluminance(patches, {prepared});
        const std::vector<double> two = DirectPatchIlluminanceOfType(patches, prepared, layout);
        double received = 0.0, receivedTwo = 0.0, ceiling = 0.0;
        for (std::size_t k = 0; k < patches.size(); ++k) {
            received += one[k] * patches[k].area;
            receivedTwo += two[k] * patches[k].area;
            if (patches[k].normal.z < -0.5)
                ceiling += one[k] * patches[k].area;
        }
        EXPECT_NEAR(received, emitted, 0.02 * emitted);
        EXPECT_NEAR(receivedTwo, 2 * emitted, 0.04 * emitted);
        EXPECT_NEAR(ceiling, c.upShare * emitted, 0.02 * emitted);

        double fraction = 0.0;
        ComputeRoomIlluminance(box, {on}, {{2, 1.5, 0.8, 0, 0, 1}}, 0.4, &fraction);
        EXPECT_NEAR(fraction, 1.0, 0.02);
    }
}

TEST(RoomModel, LuminaireWithoutComputableFluxIsLeftOutAndNamed) {
    const auto isotropic = PhotometryOf([](double, double) { return 100.0; });
    const RoomBox box{4, 3, 2.8, 0.7, 0.5, 0.2};
    const std::vector<SensorPoint> points{{2, 1.5, 0.8, 0, 0, 1}};
    double alone = -1;
    const std::vector<double> expected =
        ComputeRoomIlluminance(box, {LuminaireAt(isotropic, 2, 1.5, 2.5)}, points, 0.5, &alone);
    // A type B table: its flux cannot be computed (-1), which must not lower the emitted flux.
    Luminaire broken = LuminaireAt(isotropic, 1, 1, 2.5);
    broken.name = "tipo B";
    broken.photometry.photometricType = 2;
    double fraction = -1;
    std::string error;
    std::vector<std::string> skipped;
    const std::vector<double> E = ComputeRoomIlluminance(box, {LuminaireAt(isotropic, 2, 1.5, 2.5), broken}, points,
                                                         0.5, &fraction, &error, &skipped);
    ASSERT_EQ(E.size(), 1u);
    EXPECT_DOUBLE_EQ(E[0], expected[0]);
    EXPECT_DOUBLE_EQ(fraction, alone);
    EXPECT_EQ(skipped, std::vector<std::string>{"tipo B"});
}

TEST(RoomModel, EmptyOrUndefinedRoomsGiveAnErrorNotZeroOverZero) {
    const auto isotropic = PhotometryOf([](double, double) { return 100.0; });
    const RoomBox boxes[] = {{0, 3, 2.8, 0.7, 0.5, 0.2},
                             {4, 0, 2.8, 0.7, 0.5, 0.2},
                             {4, 3, 0, 0.7, 0.5, 0.2},
                             {4, 3, std::nan(""), 0.7, 0.5, 0.2},
                             {-4, 3, 2.8, 0.7, 0.5, 0.2}};
    for (const RoomBox& box : boxes) {
        std::string error;
        const std::vector<double> E = ComputeRoomIlluminance(box, {LuminaireAt(isotropic, 0, 0, 2)},
                                                             {{0, 0, 0.8, 0, 0, 1}}, 0.5, nullptr, &error);
        EXPECT_TRUE(E.empty());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(
        ComputeRoomIlluminance(RoomBox{4, 3, 2.8, 0.7, 0.5, 0.2}, {}, {{0, 0, 0.8, 0, 0, 1}}, 0.0, nullptr, &error)
            .empty());
}

TEST(RoomModel, ReflectedLightGrowsWithReflectance) {
    const auto down = Downlight(500, 0.3, 0.3);
    const std::vector<Luminaire> luminaires{LuminaireAt(down, 1, 1, 2.8), LuminaireAt(down, 3, 2, 2.8)};
    const std::vector<SensorPoint> eye{{0.01, 1.5, 1.2, 1, 0, 0}};
    const double low = ComputeRoomIlluminance(RoomBox{4, 3, 2.8, 0.3, 0.3, 0.2}, luminaires, eye, 0.5, nullptr)[0];
    const double high = ComputeRoomIlluminance(RoomBox{4, 3, 2.8, 0.7, 0.5, 0.2}, luminaires, eye, 0.5, nullptr)[0];
    EXPECT_GT(low, 0.0);
    EXPECT_GT(high, low);
}

TEST(RoomModel, RegularLayoutShortcutGivesTheSameDirectLight) {
    const auto asymmetric = PhotometryOf(
        [](double g, double c) {
            return g < 90 ? 900 * std::cos(g * kPi / 180) * (1.2 + std::sin(c * kPi / 90)) : 0.0;
        },
        {0, 45, 90, 135, 180, 225, 270, 315, 360});
    Luminaire type = LuminaireAt(asymmetric, 0, 0, 3.2);
    type.settings.c0Rotation = 90;
    const CalculationLuminaire c(type);
    const PreparedLuminaire prepared = PrepareLuminaire(c.luminaire, c.photometry);
    std::vector<Point3D> centres;
    std::vector<PreparedLuminaire> each;
    for (int a = 0; a < 7; ++a) {
        for (int b = 0; b < 5; ++b) {
            centres.push_back({(a + 0.5) * 6.0 / 7, (b + 0.5) * 4.0 / 5, 3.2});
            each.push_back(prepared);
            each.back().centre = centres.back();
        }
    }
    const RoomBox box{6, 4, 3.2, 0.7, 0.5, 0.2};
    const std::vector<RoomPatch> patches = BuildRoomPatches(6, 4, 3.2, box, 0.8);
    EXPECT_EQ(DirectPatchIlluminanceOfType(patches, prepared, centres), DirectPatchIlluminance(patches, each));
}

TEST(RoomModel, SeveralReflectanceSetsSolveLikeOne) {
    const auto down = Downlight(800, 0.3, 0.3);
    RoomBox box{5, 4, 3, 0, 0, 0};
    std::vector<RoomPatch> patches = BuildRoomPatches(5, 4, 3, box, 0.7);
    CalculationLuminaire c(LuminaireAt(down, 2, 2, 3));
    std::vector<double> E = DirectPatchIlluminance(patches, {PrepareLuminaire(c.luminaire, c.photometry)});
    std::vector<float> f;
    std::string error;
    ASSERT_TRUE(BuildFormFactors(patches, f, error));
    std::vector<std::vector<double>> sets;
    for (int s = 0; s < 7; ++s) {
        std::vector<double> rho;
        for (const RoomPatch& p : patches) {
            rho.push_back(p.normal.z > 0.5 ? 0.2 : 0.1 * s + 0.05 * (p.normal.z < -0.5));
        }
        sets.push_back(rho);
    }
    const std::vector<std::vector<double>> together = SolveExitanceSets(E, f, sets);
    ASSERT_EQ(together.size(), sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t k = 0; k < patches.size(); ++k) {
            patches[k].reflectance = sets[s][k];
        }
        EXPECT_EQ(SolveExitance(patches, E, f), together[s]) << "set " << s;
    }
}

TEST(RoomModel, CubeFaceFormFactorsAreAboutOneFifth) {
    const RoomBox box{1, 1, 1, 0.5, 0.5, 0.5};
    // One patch per face samples the whole face from its centre only: about 0.2 within 0.04; finer patches close in
    // on the exact 0.1998 (opposite) and 0.2000 (adjacent).
    for (const double patchSize : {1.0, 0.5, 0.25}) {
        const std::vector<RoomPatch> patches = BuildRoomPatches(1, 1, 1, box, patchSize);
        std::vector<float> f;
        std::string error;
        ASSERT_TRUE(BuildFormFactors(patches, f, error));
        const std::size_t n = patches.size();
        const std::size_t perFace = n / 6;
        // Factor from the whole floor (face 0) to each other face: area-weighted over the floor's patches.
        for (std::size_t face = 1; face < 6; ++face) {
            double factor = 0;
            for (std::size_t i = 0; i < perFace; ++i) {
                for (std::size_t j = face * perFace; j < (face + 1) * perFace; ++j) {
                    factor += f[i * n + j] * patches[i].area;
                }
            }
            EXPECT_NEAR(factor, 0.2, patchSize == 1.0 ? 0.04 : 0.01) << "patch size " << patchSize << ", face " << face;
        }
        for (std::size_t i = 0; i < n; ++i) {
            double row = 0;
            for (std::size_t j = 0; j < n; ++j) {
                row += f[i * n + j];
            }
            EXPECT_NEAR(row, 1.0, 1e-5);
        }
    }
}

TEST(RoomModel, PointToPatchFactor) {
    // A small square far above a point facing it: cos * cos * A / (pi r^2).
    const RoomPatch patch{{0, 0, 1}, {0, 0, -1}, {0.1, 0, 0}, {0, 0.1, 0}, 0.04, 0.5};
    EXPECT_NEAR(PatchViewFactor({0, 0, 0}, {0, 0, 1}, patch), 0.04 / kPi, 1e-12);
    // A large square close above: the finer sampling approaches the exact corner-formula value.
    const RoomPatch large{{0, 0, 0.5}, {0, 0, -1}, {0.5, 0, 0}, {0, 0.5, 0}, 1.0, 0.5};
    const double A = 1.0; // half side over distance
    const double exact = 4 / (2 * kPi) * 2 * (A / std::sqrt(1 + A * A) * std::atan(A / std::sqrt(1 + A * A)));
    EXPECT_NEAR(PatchViewFactor({0, 0, 0}, {0, 0, 1}, large), exact, 0.03 * exact);
    EXPECT_EQ(PatchViewFactor({0, 0, 0}, {0, 0, -1}, large), 0.0) << "facing away";
}

TEST(RoomModel, PatchLayout) {
    const double H = 2.0;
    const RoomBox box{2 * H, 2 * H, H + 1.2, 0.7, 0.5, 0.2};
    const std::vector<RoomPatch> patches = BuildRoomPatches(2 * H, 2 * H, H + 1.2, box, H / 2);
    ASSERT_EQ(patches.size(), 16u + 16u + 4 * 4 * 4);
    EXPECT_DOUBLE_EQ(patches[0].centre.x, 0.5);
    EXPECT_DOUBLE_EQ(patches[0].centre.y, 0.5);
    EXPECT_EQ(patches[0].reflectance, 0.2);
    EXPECT_EQ(patches[16].reflectance, 0.7);
    EXPECT_EQ(patches[32].reflectance, 0.5);
    EXPECT_EQ(patches[16].normal.z, -1.0);

    const std::vector<RoomPatch> longRoom = BuildRoomPatches(40, 1, 1, box, 1.0);
    std::size_t floor = 0;
    for (const RoomPatch& p : longRoom) {
        floor += p.normal.z == 1.0 ? 1 : 0;
    }
    EXPECT_EQ(floor, 32u) << "a surface longer than 32 patch sizes is cut into 32 equal patches";
    EXPECT_DOUBLE_EQ(longRoom[0].area, 40.0 / 32);

    // 12 * 2.7 over 2.7 / 2 comes out as 24.000000000000004: still 24 patches, not 25.
    const double odd = 2.7;
    const std::vector<RoomPatch> oddRoom = BuildRoomPatches(12 * odd, 2 * odd, odd + 1.2, box, odd * 0.5);
    EXPECT_EQ(oddRoom.size(), 24u * 4 * 2 + 24 * 3 * 2 + 4 * 3 * 2);
}

TEST(RoomModel, ReflectedLightWeightsGiveTheSolvedReflectedLight) {
    const auto down = Downlight(800, 0.3, 0.3);
    const RoomBox box{5, 4, 3, 0, 0, 0};
    const std::vector<RoomPatch> patches = BuildRoomPatches(5, 4, 3, box, 0.7);
    std::vector<float> f;
    std::string error;
    ASSERT_TRUE(BuildFormFactors(patches, f, error));
    const std::vector<SensorPoint> sensors{{2.5, 0.01, 1.2, 0, 1, 0}, {0.3, 3.1, 0.8, 0.6, -0.8, 0}};
    std::vector<std::vector<double>> sets;
    for (const double walls : {0.5, 0.3}) {
        std::vector<double> rho;
        for (const RoomPatch& p : patches)
            rho.push_back(p.normal.z > 0.5 ? 0.2 : p.normal.z < -0.5 ? 0.7 : walls);
        sets.push_back(rho);
    }
    const auto weights = ReflectedLightWeights(sensors, patches, f, sets, 1e-12);
    ASSERT_EQ(weights.size(), 2u);
    // Any light distribution: the weights stand in for the solve, to the solve's own tolerance.
    for (const Point3D at : {Point3D{2, 2, 3}, Point3D{0.4, 3.5, 3}}) {
        const CalculationLuminaire c(LuminaireAt(down, at.x, at.y, at.z));
        const std::vector<double> E = DirectPatchIlluminance(patches, {PrepareLuminaire(c.luminaire, c.photometry)});
        const auto M = SolveExitanceSets(E, f, sets, 1e-12);
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const std::vector<double> solved = ReflectedIlluminance(sensors, patches, M[s]);
            for (std::size_t k = 0; k < sensors.size(); ++k) {
                double weighted = 0.0;
                for (std::size_t p = 0; p < patches.size(); ++p)
                    weighted += weights[s][k][p] * E[p];
                EXPECT_GT(solved[k], 1.0);
                EXPECT_NEAR(weighted, solved[k], 1e-9 * solved[k]) << "set " << s << " sensor " << k;
            }
        }
    }
}

TEST(AnalysisLuminaire, IntensityAndFluxFactor) {
    auto p = Downlight(1000, 0.2, 0.2);
    EXPECT_EQ(LuminaireFluxFactor(p), 1.0);
    p.ballastFactor = 0.9;
    p.futureUse = 0.0;
    EXPECT_DOUBLE_EQ(LuminaireFluxFactor(p), 0.9);
    p.ballastFactor = 0.0;
    EXPECT_EQ(LuminaireFluxFactor(p), 1.0);
    p.ballastFactor = 0.9;
    p.futureUse = 1.0;

    Luminaire luminaire = LuminaireAt(p, 1, 2, 3);
    luminaire.dimming = 0.5;
    const CalculationLuminaire c(luminaire);
    EXPECT_EQ(CalculationLuminaireCentre(c).z, 3.0);
    EXPECT_DOUBLE_EQ(c.fluxFactor, 0.45);
    EXPECT_NEAR(LuminaireIntensityToward(c, {1, 2, 0}), 1000 * 0.45, 1e-9) << "straight down";
    EXPECT_EQ(LuminaireIntensityToward(c, {1, 2, 3}), 0.0) << "at the centre";
    EXPECT_NEAR(LuminaireIntensityToward(c, {4, 2, 0}), 1000 * 0.45 * std::cos(kPi / 4), 2.0);

    luminaire.rotation = kPi / 2;
    luminaire.mirrored = true;
    const Point3D local = WorldToLuminaireDirection(luminaire, {0, 1, 0});
    EXPECT_NEAR(local.x, -1.0, 1e-12);
    EXPECT_NEAR(local.y, 0.0, 1e-12);
}

// A TILT factor scales what the luminaire emits as well as its intensities: the room receives half the light, and
// the direct share found on its surfaces stays what it was (the reflected light is not rescaled back to full).
TEST(RoomModel, ATiltFactorOfHalfHalvesTheReflectedLight) {
    const RoomBox box{4, 3, 2.8, 0.7, 0.5, 0.2};
    const Luminaire full = LuminaireAt(Downlight(1000, 0.2, 0.2), 1.3, 1.1, 2.7);
    Luminaire half = full;
    half.photometry.tiltMode = 1;
    half.photometry.tiltAngles = {0.0, 90.0};
    half.photometry.tiltFactors = {0.5, 0.5};
    const std::vector<SensorPoint> points{{2, 1.5, 0.8, 0, 0, 1}, {0.5, 0.5, 1.2, 1, 0, 0}, {3.5, 2.5, 0.1, 0, 0, 1}};
    double fullFraction = 0.0, halfFraction = 0.0;
    const std::vector<double> a = ComputeRoomIlluminance(box, {full}, points, 0.4, &fullFraction);
    const std::vector<double> b = ComputeRoomIlluminance(box, {half}, points, 0.4, &halfFraction);
    ASSERT_EQ(a.size(), points.size());
    ASSERT_EQ(b.size(), points.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_GT(a[i], 1.0) << "point " << i;
        EXPECT_NEAR(b[i], 0.5 * a[i], 1e-9 * a[i]) << "point " << i;
    }
    EXPECT_NEAR(halfFraction, fullFraction, 1e-12);
    EXPECT_DOUBLE_EQ(CalculationLuminaire(half).fluxFactor, 0.5);
}
