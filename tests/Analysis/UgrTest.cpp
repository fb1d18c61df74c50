#include "Analysis/StandardRoomLight.hpp"
#include "Analysis/TabularUgr.hpp"
#include "Analysis/UgrSheetTable.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "LuminaireFixtures.hpp"
#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LuminairePlacement.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;
using namespace AnalysisFixtures;

namespace {

constexpr double kPi = 3.14159265358979323846;

void SetTilt(Luminaire& luminaire, std::int32_t geometry, std::vector<double> angles, std::vector<double> factors) {
    luminaire.photometry.tiltMode = 1;
    luminaire.photometry.tiltGeometry = geometry;
    luminaire.photometry.tiltAngles = std::move(angles);
    luminaire.photometry.tiltFactors = std::move(factors);
}

Photometry::IesPhotometry ReadTestIes(const std::string& name) {
    Photometry::IesPhotometry photometry;
    EXPECT_TRUE(
        Photometry::ReadIesText(TestSupport::ReadFile(Photometry::Testing::ExternalIesFolder() / name), photometry).ok)
        << name;
    return photometry;
}

} // namespace

TEST(UgrAtObserver, SkipsAndCounts) {
    const auto down = Downlight(1000, 0.3, 0.3);
    ObserverPoint eye{0, 0, 1.2, 1, 0, "o"};
    const std::vector<Luminaire> luminaires{
        LuminaireAt(down, 0, 3, 3),   // beside: forward 0
        LuminaireAt(down, 3, 0, 1.2), // at eye level
        LuminaireAt(down, -3, 0, 3),  // behind
        LuminaireAt(down, 2, 0, 5.2), // up 4, forward 2: outside the field
        LuminaireAt(down, 4, 0, 3.0), // counted
    };
    UgrObserverResult result = ComputeUgrAtObserver(eye, luminaires, 100, UgrOptions{});
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.counted, 1);
    EXPECT_EQ(result.outsideField, 1);
    EXPECT_EQ(result.withoutArea, 0);
    EXPECT_NEAR(result.backgroundLuminance, 100 / kPi, 1e-12);

    result = ComputeUgrAtObserver(eye, luminaires, 100, UgrOptions{false, false});
    EXPECT_EQ(result.counted, 2) << "without the field limit the high luminaire contributes";
    EXPECT_EQ(result.outsideField, 0);

    result = ComputeUgrAtObserver(eye, luminaires, 0, UgrOptions{});
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.ugr, 0.0);
    EXPECT_EQ(result.counted, 1) << "counts are filled even without a background";

    ObserverPoint blind = eye;
    blind.dirX = 0;
    result = ComputeUgrAtObserver(blind, luminaires, 100, UgrOptions{});
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.counted + result.outsideField + result.withoutArea, 0);

    const auto noOpening = Downlight(1000, 0, 0);
    result = ComputeUgrAtObserver(eye, {LuminaireAt(noOpening, 4, 0, 3)}, 100, UgrOptions{});
    EXPECT_EQ(result.withoutArea, 1);
    EXPECT_EQ(result.ugr, 0.0);
}

TEST(UgrAtObserver, MatchesTheFormulaForOneSource) {
    const auto down = Downlight(2000, 0.6, 0.6);
    const ObserverPoint eye{0, 0, 1.2, 1, 0, ""};
    const Luminaire luminaire = LuminaireAt(down, 3, 1, 3.2);
    const UgrObserverResult result = ComputeUgrAtObserver(eye, {luminaire}, 200, UgrOptions{});
    const double dx = 3, dy = 1, dz = 2;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double cosGamma = dz / r;
    const double I = 2000 * cosGamma;
    const double A = 0.36 * cosGamma;
    const double sigma = std::acos(dx / r) * 180 / kPi;
    const double tau = std::atan2(dy, dz) * 180 / kPi;
    const double p = GuthPositionIndex(tau, sigma);
    const double expected = 8 * std::log10(0.25 / (200 / kPi) * (I / A) * (I / A) * (A / (r * r)) / (p * p));
    ASSERT_TRUE(result.valid);
    EXPECT_NEAR(result.ugr, expected, 0.02) << "intensity interpolated on a 5 degree table";
}

TEST(UgrAtObserver, SmallSourceAndNormalTermsMeetAtTheLimit) {
    const ObserverPoint eye{0, 0, 1.2, 1, 0, ""};
    auto photometry = Downlight(800, 0.1, 0.1);
    double area = 0;
    IntensityAndAreaTowardEye(LuminaireAt(photometry, 3, 0.5, 3), {0, 0, 1.2}, area);
    ASSERT_GT(area, 0);
    photometry.width *= 0.005 / area * (1 - 1e-12); // just under 0.005 m2 seen from the eye
    const Luminaire luminaire = LuminaireAt(photometry, 3, 0.5, 3);
    IntensityAndAreaTowardEye(luminaire, {0, 0, 1.2}, area);
    EXPECT_NEAR(area, 0.005, 1e-12);
    const UgrObserverResult small = ComputeUgrAtObserver(eye, {luminaire}, 50, UgrOptions{true, true});
    const UgrObserverResult normal = ComputeUgrAtObserver(eye, {luminaire}, 50, UgrOptions{false, true});
    EXPECT_EQ(small.smallSources, 1);
    EXPECT_EQ(normal.smallSources, 0);
    EXPECT_NEAR(small.ugr, normal.ugr, 1e-9);

    // A 0.05 m square (0.0025 m2 seen from below) is rated as small only with the rule on.
    const Luminaire tiny = LuminaireAt(Downlight(800, 0.05, 0.05), 3, 0.5, 3);
    const UgrObserverResult ruleOn = ComputeUgrAtObserver(eye, {tiny}, 50, UgrOptions{true, true});
    const UgrObserverResult ruleOff = ComputeUgrAtObserver(eye, {tiny}, 50, UgrOptions{false, true});
    EXPECT_EQ(ruleOn.smallSources, 1);
    EXPECT_EQ(ruleOff.smallSources, 0);
    EXPECT_LT(ruleOn.ugr, ruleOff.ugr) << "below 0.005 m2 the small-source term is the smaller";
}

// A box of 1.2 m (length, along C0) x 0.3 m (width) x 0.1 m (height): each face shows in proportion to the cosine
// between its normal and the line of sight; seen from above only the sides show.
TEST(UgrAtObserver, ProjectedAreaOfABoxIsTheSumOfItsFacesSeenAlongTheDirection) {
    const double s = 1 / std::sqrt(3.0), h = 1 / std::sqrt(2.0);
    struct Case {
        const char* what;
        double width, length, height;
        int unitsType;
        Point3D direction;
        double area;
    } const cases[] = {
        {"along x: the 0.3 x 0.1 end", 0.3, 1.2, 0.1, 2, {1, 0, 0}, 0.03},
        {"along -x", 0.3, 1.2, 0.1, 2, {-1, 0, 0}, 0.03},
        {"along y: the 1.2 x 0.1 side", 0.3, 1.2, 0.1, 2, {0, 1, 0}, 0.12},
        {"along -y", 0.3, 1.2, 0.1, 2, {0, -1, 0}, 0.12},
        {"from below: the 1.2 x 0.3 opening", 0.3, 1.2, 0.1, 2, {0, 0, -1}, 0.36},
        {"from above: nothing", 0.3, 1.2, 0.1, 2, {0, 0, 1}, 0.0},
        {"obliquely from below", 0.3, 1.2, 0.1, 2, {s, -s, -s}, (0.36 + 0.03 + 0.12) * s},
        {"obliquely in the x-z plane", 0.3, 1.2, 0.1, 2, {-h, 0, -h}, (0.36 + 0.03) * h},
        {"obliquely in the y-z plane", 0.3, 1.2, 0.1, 2, {0, h, -h}, (0.36 + 0.12) * h},
        {"obliquely from above: the sides only", 0.3, 1.2, 0.1, 2, {s, s, s}, (0.03 + 0.12) * s},
        {"in feet: 1 x 4 x 0.5 ft along x", 1, 4, 0.5, 1, {1, 0, 0}, 0.3048 * 0.1524},
        {"in feet, along y", 1, 4, 0.5, 1, {0, 1, 0}, 1.2192 * 0.1524},
        {"round, 0.3 m across, 0.1 m high, along y", -0.3, 0, 0.1, 2, {0, 1, 0}, 0.03},
        {"round from below", -0.3, 0, 0.1, 2, {0, 0, -1}, kPi * 0.09 / 4},
        {"round obliquely", -0.3, 0, 0.1, 2, {h, 0, -h}, (0.03 + kPi * 0.09 / 4) * h},
    };
    for (const Case& c : cases) {
        Photometry::IesPhotometry p = Downlight(1000, c.width, c.length, c.height);
        p.unitsType = c.unitsType;
        EXPECT_NEAR(ProjectedLuminousArea(p, c.direction), c.area, 1e-12) << c.what;
    }
}

// The same box 2 m above the eye and 4 m ahead, with a constant intensity of 1000 cd below the horizontal, seen
// along its length (C0 along the line of sight) and across it. From the eye, down = 2 / sqrt(20) and the horizontal
// component 4 / sqrt(20), so the area is 0.36 down + 0.03 * 2 down = 0.42 down along the length and
// 0.36 down + 0.12 * 2 down = 0.60 down across it. With tau = 0 and sigma = atan(2 / 4) = 26.565 degrees, the
// position index is exp(33.98e-3 sigma + 21e-5 sigma^2) = 2.86016; Lb = 100 / pi; the CIE formula
// 8 log10(0.25 / Lb * I^2 / (A r^2) / p^2) gives 19.2601 along the length and 18.0209 across it.
TEST(UgrAtObserver, LookingAlongTheLengthOfABoxAgainstAcrossIt) {
    auto box = PhotometryOf([](double g, double) { return g < 90 ? 1000.0 : 0.0; });
    box.width = 0.3;
    box.length = 1.2;
    box.height = 0.1;
    const ObserverPoint eye{0, 0, 1.2, 1, 0, ""};
    const Luminaire alongLength = LuminaireAt(box, 4, 0, 3.2);
    Luminaire acrossLength = alongLength;
    acrossLength.rotation = kPi / 2;
    Luminaire aimedAcross = alongLength;
    aimedAcross.settings.c0Rotation = 90;

    double area = 0;
    IntensityAndAreaTowardEye(alongLength, {0, 0, 1.2}, area);
    EXPECT_NEAR(area, 0.42 * 2 / std::sqrt(20.0), 1e-9);
    IntensityAndAreaTowardEye(acrossLength, {0, 0, 1.2}, area);
    EXPECT_NEAR(area, 0.60 * 2 / std::sqrt(20.0), 1e-9);

    const UgrObserverResult c0 = ComputeUgrAtObserver(eye, {alongLength}, 100, UgrOptions{});
    const UgrObserverResult c90 = ComputeUgrAtObserver(eye, {acrossLength}, 100, UgrOptions{});
    const UgrObserverResult aimed = ComputeUgrAtObserver(eye, {aimedAcross}, 100, UgrOptions{});
    ASSERT_TRUE(c0.valid && c90.valid && aimed.valid);
    EXPECT_NEAR(c0.ugr, 19.2601, 0.001);
    EXPECT_NEAR(c90.ugr, 18.0209, 0.001);
    EXPECT_NEAR(aimed.ugr, 18.0209, 0.001) << "a C0 rotation of 90 degrees turns the box as the placement does";

    // Looking along y at the box turned across: the eye sees its length, as along x at the unturned one.
    const ObserverPoint north{4, -4, 1.2, 0, 1, ""};
    const UgrObserverResult turned = ComputeUgrAtObserver(north, {acrossLength}, 100, UgrOptions{});
    EXPECT_NEAR(turned.ugr, 19.2601, 0.001);
}

TEST(UgrAtObserver, LuminanceAndUpwardLight) {
    const auto isotropic = PhotometryOf([](double, double) { return 100.0; });
    EXPECT_NEAR(UpwardLightFraction(isotropic), 0.5, 1e-9);
    EXPECT_EQ(UpwardLightFraction(Downlight(100, 0.2, 0.2)), 0.0);

    double gamma = -1, azimuth = -1;
    EXPECT_EQ(MaxLuminanceAboveCutoff(LuminaireAt(Downlight(100, 0, 0), 0, 0, 3), &gamma, &azimuth), 0.0);
    EXPECT_EQ(gamma, -1.0) << "angles untouched without luminance";
    Luminaire lit = LuminaireAt(isotropic, 0, 0, 3);
    lit.photometry.width = 0.2;
    lit.photometry.length = 0.2;
    lit.dimming = 0.3;
    const double L = MaxLuminanceAboveCutoff(lit, &gamma, &azimuth);
    EXPECT_NEAR(L, 100 / (0.04 * std::cos(85 * kPi / 180)), 1e-6 * L) << "smallest projected area, full emission";
    EXPECT_EQ(gamma, 85.0);
    EXPECT_EQ(azimuth, 0.0);
}

// A luminaire twice as bright towards C0 as sideways and dark towards C180, turned 60 degrees with its C0 rotated
// 30 more: the highest luminance above the cut-off is seen along its own C0, 90 degrees from x, at gamma 85, where
// the flat 0.6 x 0.6 m opening shows its smallest area, 0.36 cos 85.
TEST(UgrAtObserver, HighestLuminanceIsFoundAlongTheTurnedLuminairesOwnC0) {
    std::vector<double> planes;
    for (double c = 0; c <= 360; c += 15)
        planes.push_back(c);
    auto lopsided =
        PhotometryOf([](double g, double c) { return g < 90 ? 100 * (1 + std::cos(c * kPi / 180)) : 0.0; }, planes);
    lopsided.width = 0.6;
    lopsided.length = 0.6;
    Luminaire turned = LuminaireAt(lopsided, 1, 2, 3);
    turned.rotation = 60 * kPi / 180;
    turned.settings.c0Rotation = 30;
    double gamma = -1, azimuth = -1;
    const double L = MaxLuminanceAboveCutoff(turned, &gamma, &azimuth);
    EXPECT_NEAR(L, 200 / (0.36 * std::cos(85 * kPi / 180)), 1e-6 * L);
    EXPECT_EQ(gamma, 85.0);
    EXPECT_EQ(azimuth, 0.0) << "counted from the luminaire's own C0";
    // Its intensity and area towards an eye 2 m along world y and 1 m below: C0, gamma atan(2).
    double area = 0;
    const double I = IntensityAndAreaTowardEye(turned, {1, 4, 2}, area);
    EXPECT_NEAR(I, 200, 1e-9);
    EXPECT_NEAR(area, 0.36 / std::sqrt(5.0), 1e-12);
    // Towards the same eye placed along world -y: C180, no light.
    EXPECT_NEAR(IntensityAndAreaTowardEye(turned, {1, 0, 2}, area), 0, 1e-9);
}

// The ballast factor of the IES file and the luminaire's dimming scale its intensity towards the eye, and the UGR
// by 8 log10 of the square of their product: 0.8 x 0.5 = 0.4 takes 8 log10(0.16) = -6.3670 off.
TEST(UgrAtObserver, BallastFactorAndDimmingScaleTheIntensityAndTheRating) {
    const ObserverPoint eye{0, 0, 1.2, 1, 0, ""};
    const Luminaire full = LuminaireAt(Downlight(2000, 0.6, 0.6), 3, 1, 3.2);
    Luminaire scaled = full;
    scaled.photometry.ballastFactor = 0.8;
    scaled.dimming = 0.5;
    double area = 0;
    // Towards the eye: gamma with cos = 2 / sqrt(14).
    EXPECT_NEAR(IntensityAndAreaTowardEye(full, {0, 0, 1.2}, area), 2000 * 2 / std::sqrt(14.0), 2.0);
    const double I = IntensityAndAreaTowardEye(scaled, {0, 0, 1.2}, area);
    EXPECT_NEAR(I / IntensityAndAreaTowardEye(full, {0, 0, 1.2}, area), 0.4, 1e-12);
    const UgrObserverResult a = ComputeUgrAtObserver(eye, {full}, 200, UgrOptions{});
    const UgrObserverResult b = ComputeUgrAtObserver(eye, {scaled}, 200, UgrOptions{});
    EXPECT_NEAR(b.ugr - a.ugr, -6.3670, 1e-4);
}

// A luminaire tilted 30 degrees reads its TILT factor there, between the angles 20 (0.8) and 40 (0.4): 0.6. Its
// intensity toward the eye, its luminance and its glare term take it; with the background light given, the rating
// drops by 8 log10(0.6^2) = -3.5496.
TEST(UgrAtObserver, ATiltedLuminaireReadsItsTiltFactorAtItsTilt) {
    const ObserverPoint eye{0, 0, 1.2, 1, 0, ""};
    Luminaire plain = LuminaireAt(Downlight(2000, 0.6, 0.6), 3, 1, 3.2);
    plain.settings.tiltAngle = 30;
    plain.settings.tiltDirection = 180; // towards the observer
    Luminaire tilted = plain;
    SetTilt(tilted, 1, {0, 20, 40, 90}, {1.0, 0.8, 0.4, 0.4});
    EXPECT_NEAR(LuminaireTiltFactor(tilted), 0.6, 1e-12);
    double area = 0;
    const double I = IntensityAndAreaTowardEye(plain, {0, 0, 1.2}, area);
    ASSERT_GT(I, 100.0);
    EXPECT_NEAR(IntensityAndAreaTowardEye(tilted, {0, 0, 1.2}, area), 0.6 * I, 1e-9 * I);
    const UgrObserverResult a = ComputeUgrAtObserver(eye, {plain}, 200, UgrOptions{});
    const UgrObserverResult b = ComputeUgrAtObserver(eye, {tilted}, 200, UgrOptions{});
    ASSERT_TRUE(a.valid && b.valid);
    EXPECT_NEAR(b.ugr - a.ugr, 16.0 * std::log10(0.6), 1e-9);
    const double L = MaxLuminanceAboveCutoff(plain, nullptr, nullptr);
    ASSERT_GT(L, 0.0);
    EXPECT_NEAR(MaxLuminanceAboveCutoff(tilted, nullptr, nullptr), 0.6 * L, 1e-9 * L);
}

// Why a luminaire shows no luminance above the cut-off, each reason apart.
TEST(UgrAtObserver, WhyALuminaireShowsNoLuminanceAboveTheCutoff) {
    const auto wide = [](Photometry::IesPhotometry p) {
        p.width = p.length = 0.3;
        return p;
    };
    const struct {
        const char* what;
        Photometry::IesPhotometry photometry;
        std::function<void(Luminaire&)> change;
        NoLuminanceReason reason;
    } cases[] = {
        {"a downlight with light at 65 to 85 degrees", wide(Downlight(1000, 0, 0)), {}, NoLuminanceReason::None},
        {"no opening", Downlight(1000, 0, 0), {}, NoLuminanceReason::NoOpening},
        {"type B", wide(Downlight(1000, 0, 0)), [](Luminaire& l) { l.photometry.photometricType = 2; },
         NoLuminanceReason::NotTypeC},
        {"candela all 0", wide(PhotometryOf([](double, double) { return 0.0; })), {}, NoLuminanceReason::NoLight},
        {"multiplier 0", wide(Downlight(1000, 0, 0)), [](Luminaire& l) { l.photometry.candelaMultiplier = 0; },
         NoLuminanceReason::NoLight},
        {"TILT factors 0", wide(Downlight(1000, 0, 0)),
         [](Luminaire& l) {
             SetTilt(l, 1, {0, 90}, {0, 0});
         },
         NoLuminanceReason::NoLight},
        {"an up-light",
         wide(PhotometryOf([](double g, double) { return g > 90 ? 500.0 : 0.0; })),
         {},
         NoLuminanceReason::NoLightDownward},
        {"a narrow downlight, dark from 60 degrees",
         wide(PhotometryOf([](double g, double) { return g < 60 ? 800.0 : 0.0; })),
         {},
         NoLuminanceReason::NoLightAtCutoff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Luminaire luminaire = LuminaireAt(c.photometry, 1, 1, 2.8);
        luminaire.dimming = 0.0; // switched down: the luminance is that of full output
        if (c.change)
            c.change(luminaire);
        EXPECT_EQ(WhyNoLuminanceAboveCutoff(luminaire), c.reason);
        EXPECT_EQ(MaxLuminanceAboveCutoff(luminaire, nullptr, nullptr) > 0.0, c.reason == NoLuminanceReason::None);
    }
}

TEST(StandardRooms, LayoutAndObservers) {
    const double H = 2.0;
    const auto down = Downlight(1000, 0.3, 0.3);
    const UgrRoom room{2 * H, 2 * H, H};
    const UgrRoomModel model = BuildRoomSurfaces(LuminaireAt(down, 7, 7, 7), room);
    ASSERT_EQ(model.luminaires.size(), 64u);
    EXPECT_DOUBLE_EQ(model.luminaires[0].x, H / 8);
    EXPECT_DOUBLE_EQ(model.luminaires[0].y, H / 8);
    EXPECT_DOUBLE_EQ(model.luminaires[0].z, H + 1.2);
    EXPECT_DOUBLE_EQ(model.luminaires[1].y, 3 * H / 8) << "b inner";
    EXPECT_EQ(model.scene.materials.size(), 3u);
    EXPECT_EQ(model.scene.polygons.size(), 6u);
    ASSERT_EQ(model.scene.luminaires.size(), 1u);
    EXPECT_EQ(model.scene.luminaires[0].name, "tabular");
    EXPECT_EQ(model.scene.luminaires[0].settings.maintenanceFactor, 1.0);
    ASSERT_EQ(model.observers.size(), 4u);
    EXPECT_DOUBLE_EQ(model.observers[0].y, 0.01);
    EXPECT_DOUBLE_EQ(model.observers[1].y, 2 * H - 0.01);
    EXPECT_EQ(model.observers[1].dirY, -1.0);
    EXPECT_DOUBLE_EQ(model.observers[3].x, 2 * H - 0.01);
    EXPECT_EQ(model.observers[2].z, 1.2);
    EXPECT_EQ(model.scene.loosePoints.size(), 4u);

    const UgrRoomModel narrow = BuildRoomSurfaces(LuminaireAt(down, 0, 0, 0), UgrRoom{H / 10, 2 * H, H});
    ASSERT_EQ(narrow.luminaires.size(), 8u);
    EXPECT_DOUBLE_EQ(narrow.luminaires[0].x, H / 20);

    const UgrRoom black{2 * H, 2 * H, H, 1.2, 0, 0, 0};
    const std::vector<double> background =
        ComputeBoxRoomLighting(BuildRoomSurfaces(LuminaireAt(down, 0, 0, 0), black), black, nullptr);
    ASSERT_EQ(background.size(), 4u);
    EXPECT_EQ(background[0], 0.0);
    for (const UgrObserverResult& r : ComputeRoomUgr(LuminaireAt(down, 0, 0, 0), black, UgrOptions{})) {
        EXPECT_FALSE(r.valid);
    }
}

TEST(StandardRooms, FixedListsTemplateAndSurfacesAsGiven) {
    const std::pair<double, double> rooms[] = {{2, 2}, {2, 3},  {2, 4},  {2, 6},  {2, 8},  {2, 12}, {4, 2},
                                               {4, 3}, {4, 4},  {4, 6},  {4, 8},  {4, 12}, {8, 4},  {8, 6},
                                               {8, 8}, {8, 12}, {12, 4}, {12, 6}, {12, 8}};
    ASSERT_EQ(UgrStandardRooms().size(), std::size(rooms));
    for (std::size_t k = 0; k < std::size(rooms); ++k) {
        EXPECT_EQ(UgrStandardRooms()[k].x, rooms[k].first) << k;
        EXPECT_EQ(UgrStandardRooms()[k].y, rooms[k].second) << k;
    }
    const double sets[5][3] = {{0.7, 0.5, 0.2}, {0.7, 0.3, 0.2}, {0.5, 0.5, 0.2}, {0.5, 0.3, 0.2}, {0.3, 0.3, 0.2}};
    ASSERT_EQ(UgrReflectanceSets().size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(UgrReflectanceSets()[k].ceiling, sets[k][0]) << k;
        EXPECT_EQ(UgrReflectanceSets()[k].walls, sets[k][1]) << k;
        EXPECT_EQ(UgrReflectanceSets()[k].floor, sets[k][2]) << k;
    }

    // The template drops the placed luminaire's aiming, dimming and placement; only the crosswise flag turns C0.
    Luminaire placed = LuminaireAt(Downlight(1000, 0.3, 1.2), 5, 5, 5);
    placed.settings.centerX = 0.1;
    placed.settings.centerZ = -0.05;
    placed.settings.tiltAngle = 20;
    placed.settings.tiltDirection = 45;
    placed.settings.c0Rotation = 30;
    placed.settings.maintenanceFactor = 0.8;
    placed.dimming = 0.5;
    placed.rotation = 1.0;
    placed.mirrored = true;
    placed.arrayCountX = 3;
    placed.arraySpacingY = 0.4;
    for (const bool crosswise : {false, true}) {
        const UgrRoom room{4 * 2.0, 8 * 2.0, 2.0, 1.2, 0.7, 0.5, 0.2, crosswise};
        const UgrRoomModel model = BuildRoomSurfaces(placed, room);
        const Luminaire& t = model.scene.luminaires.at(0);
        EXPECT_EQ(t.name, "tabular");
        EXPECT_EQ(t.settings.c0Rotation, crosswise ? 90.0 : 0.0);
        EXPECT_EQ(t.settings.centerX, 0.0);
        EXPECT_EQ(t.settings.centerZ, 0.0);
        EXPECT_EQ(t.settings.tiltAngle, 0.0);
        EXPECT_EQ(t.settings.tiltDirection, 0.0);
        EXPECT_EQ(t.settings.maintenanceFactor, 1.0);
        EXPECT_EQ(t.dimming, 1.0);
        EXPECT_EQ(t.rotation, 0.0);
        EXPECT_FALSE(t.mirrored);
        EXPECT_EQ(t.arrayCountX, 1);
        EXPECT_EQ(t.arraySpacingY, 0.0);
        EXPECT_DOUBLE_EQ(t.x, 0.25);
        EXPECT_DOUBLE_EQ(t.y, 0.25);
        EXPECT_DOUBLE_EQ(t.z, 3.2);
        EXPECT_EQ(model.luminaires.size(), 16u * 32u) << "spacing H / 4";
        for (const Luminaire& copy : model.luminaires) {
            EXPECT_EQ(copy.settings.c0Rotation, t.settings.c0Rotation);
        }

        const char* names[] = {"teto", "paredes", "piso"};
        const double reflectances[] = {0.7, 0.5, 0.2};
        ASSERT_EQ(model.scene.materials.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(model.scene.materials[k].name, names[k]);
            EXPECT_EQ(model.scene.materials[k].r, reflectances[k]);
            EXPECT_FALSE(model.scene.materials[k].glass);
        }
        // Floor, ceiling, four walls, each wound with its normal into the room.
        const std::int32_t materials[] = {2, 0, 1, 1, 1, 1};
        const Point3D middle{room.sizeX / 2, room.sizeY / 2, 3.2 / 2};
        ASSERT_EQ(model.scene.polygons.size(), 6u);
        for (std::size_t k = 0; k < 6; ++k) {
            const ScenePolygon& polygon = model.scene.polygons[k];
            EXPECT_EQ(polygon.material, materials[k]) << k;
            EXPECT_FALSE(polygon.exteriorFace);
            const Point3D& a = polygon.vertices[0];
            const Point3D& b = polygon.vertices[1];
            const Point3D& c = polygon.vertices[2];
            const Point3D u{b.x - a.x, b.y - a.y, b.z - a.z};
            const Point3D v{c.x - a.x, c.y - a.y, c.z - a.z};
            const Point3D n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const double inward = n.x * (middle.x - a.x) + n.y * (middle.y - a.y) + n.z * (middle.z - a.z);
            EXPECT_GT(inward, 0.0) << "polygon " << k;
        }
        EXPECT_EQ(model.observers[0].name, "meio da parede y = 0, olhando ao longo de Y");
        EXPECT_EQ(model.observers[1].name, "meio da parede y = Y, olhando ao longo de Y");
        EXPECT_EQ(model.observers[2].name, "meio da parede x = 0, olhando ao longo de X");
        EXPECT_EQ(model.observers[3].name, "meio da parede x = X, olhando ao longo de X");
    }
}

TEST(TabularUgr, FixedListsAndNearest) {
    ASSERT_EQ(UgrStandardRooms().size(), 19u);
    ASSERT_EQ(UgrReflectanceSets().size(), 5u);
    const UgrRoom reference = UgrReferenceRoom(2.0, false);
    EXPECT_EQ(reference.sizeX, 8.0);
    EXPECT_EQ(reference.sizeY, 16.0);
    EXPECT_EQ(reference.mountingHeight, 2.0);
    EXPECT_EQ(reference.eyeHeight, 1.2);
    EXPECT_EQ(reference.wallReflectance, 0.5);
    EXPECT_FALSE(reference.crosswise);
    EXPECT_EQ(NearestReflectanceSet(0.6, 0.4), 0);
    EXPECT_EQ(NearestReflectanceSet(0.3, 0.5), 2);
    EXPECT_EQ(NearestReflectanceSet(0.3, 0.3), 4);
    double x = 0, y = 0;
    NearestStandardRoom(3.1, 5, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);
    NearestStandardRoom(0, 0, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    const TabularUgrResult none =
        TabularUgrForZone(LuminaireAt(Downlight(1000, 0.3, 0.3), 0, 0, 0), 8, 8, 0, 0.7, 0.5, UgrOptions{});
    EXPECT_EQ(none.ugr, 0.0);
    EXPECT_EQ(none.x, 0.0);
}

TEST(TabularUgr, FastRatingEqualsTheRoomRating) {
    // The literal rating solves its room to 1e-6 of the largest exitance; with reflectances up to 0.7 its error is
    // below 2.5e-6 of that, and the light reflected to the eye (a view-weighted mean of exitances, here never under
    // a tenth of the largest) moves by less than 2.5e-5 of itself: 8 log10 of that is under 1e-4.
    struct Case {
        const char* file;
        double x, y, H;
        UgrReflectanceSet set;
    };
    const std::filesystem::path peers = std::filesystem::path(SOLVANE_TESTDATA_DIR) / "ugr-peers";
    const Case cases[] = {
        {"cu-3.ies", 4, 3, 2.0, {0.5, 0.3, 0.2}},    // on the lattice
        {"sample-01", 3, 2, 2.7, {0.7, 0.5, 0.2}},   // upward light; 3 H over H / 2 rounds above 6
        {"cu-3.ies", 2, 2, 0.08, {0.7, 0.3, 0.2}},   // patches of 0.05 m, off the lattice: pair by pair
        {"sample-02", 2, 2, 2.0, {0.45, 0.35, 0.1}}, // a set whose weights are not kept
    };
    for (const Case& c : cases) {
        Photometry::IesPhotometry photometry;
        if (std::string(c.file).starts_with("sample"))
            ASSERT_TRUE(
                Photometry::ReadIesText(TestSupport::ReadFile(peers / (std::string(c.file) + ".ies")), photometry).ok);
        else
            photometry = ReadTestIes(c.file);
        const Luminaire luminaire = LuminaireAt(photometry, 0, 0, 0);
        double literalWorst = 0.0;
        for (const bool crosswise : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.x) + "x" + std::to_string(c.y) + " H " +
                         std::to_string(c.H) + (crosswise ? " crosswise" : " endwise"));
            const UgrRoom room{c.x * c.H, c.y * c.H, c.H, 1.2, c.set.ceiling, c.set.walls, c.set.floor, crosswise};
            const std::vector<UgrObserverResult> results = ComputeRoomUgr(luminaire, room, UgrOptions{});
            ASSERT_EQ(results.size(), 4u);
            const double literal =
                std::max(results[0].valid ? results[0].ugr : 0.0, results[1].valid ? results[1].ugr : 0.0);
            const double fast = RateStandardRoom(luminaire, room, {c.set}, UgrOptions{}).front();
            EXPECT_GT(literal, 5.0);
            EXPECT_NEAR(fast, literal, 1e-4);
            for (const UgrObserverResult& result : results)
                literalWorst = std::max(literalWorst, result.valid ? result.ugr : 0.0);
        }
        // The worst case also looks along X.
        UgrRoom room{c.x * c.H, c.y * c.H, c.H, 1.2, c.set.ceiling, c.set.walls, c.set.floor, false};
        EXPECT_NEAR(WorstRoomUgr(luminaire, room, UgrOptions{}), literalWorst, 1e-4) << c.file;
    }
}

TEST(TabularUgr, LatticeTableGivesThePairByPairDirectLight) {
    // One table per type and direction over the lattice stands in for the sum over every luminaire and patch.
    const Photometry::IesPhotometry cu3 = ReadTestIes("cu-3.ies");
    for (const double H : {2.0, 2.7}) {
        for (const bool crosswise : {false, true}) {
            const UgrRoom room{8 * H, 6 * H, H, 1.2, 0.7, 0.5, 0.2, crosswise};
            const StandardRoomGeometry geometry = BuildStandardRoomGeometry(room);
            const StandardRoomLattice lattice = BuildStandardRoomLattice(room, geometry.patches);
            ASSERT_TRUE(lattice.valid) << H;
            const Luminaire tabular = StandardRoomTemplate(LuminaireAt(cu3, 0, 0, 0), room);
            const Photometry::IesPhotometry piece = PiecePhotometry(tabular);
            const PreparedLuminaire prepared = PrepareLuminaire(tabular, piece);
            // A table built for larger rooms serves this one.
            const LatticeLightTable table = BuildLatticeLightTable(prepared, lattice.section, 48, 48);
            ASSERT_TRUE(LatticeTableServes(table, lattice));
            const std::vector<double> fast = LatticeDirectLight(lattice, geometry.patches, table);
            const std::vector<double> pairs =
                DirectPatchIlluminanceOfType(geometry.patches, prepared, StandardRoomLayout(room));
            ASSERT_EQ(fast.size(), pairs.size());
            double largest = 0.0;
            for (const double e : pairs)
                largest = std::max(largest, e);
            for (std::size_t k = 0; k < pairs.size(); ++k)
                EXPECT_NEAR(fast[k], pairs[k], 1e-10 * largest) << "patch " << k;
        }
    }
    // A lattice of another mounting height is not served.
    const UgrRoom other{8 * 2.5, 6 * 2.5, 2.5, 1.2, 0.7, 0.5, 0.2, false};
    const UgrRoom room{8 * 2.0, 6 * 2.0, 2.0, 1.2, 0.7, 0.5, 0.2, false};
    const StandardRoomLattice lattice = BuildStandardRoomLattice(room, BuildStandardRoomGeometry(room).patches);
    const Luminaire tabular = StandardRoomTemplate(LuminaireAt(cu3, 0, 0, 0), other);
    const Photometry::IesPhotometry piece = PiecePhotometry(tabular);
    const StandardRoomLattice otherLattice = BuildStandardRoomLattice(other, BuildStandardRoomGeometry(other).patches);
    EXPECT_FALSE(LatticeTableServes(
        BuildLatticeLightTable(PrepareLuminaire(tabular, piece), otherLattice.section, 32, 24), lattice));
}

TEST(TabularUgr, DoublingTheFluxAddsEightLogTwo) {
    const auto down = Downlight(1500, 0.6, 0.6);
    Luminaire luminaire = LuminaireAt(down, 0, 0, 0);
    const UgrRoom room{4 * 2.5, 6 * 2.5, 2.5, 1.2, 0.7, 0.5, 0.2, false};
    const double base = RateStandardRoom(luminaire, room, {{0.7, 0.5, 0.2}}, UgrOptions{}).front();
    luminaire.photometry.candelaMultiplier *= 2;
    const double doubled = RateStandardRoom(luminaire, room, {{0.7, 0.5, 0.2}}, UgrOptions{}).front();
    EXPECT_NEAR(doubled - base, 8 * std::log10(2.0), 1e-6);
}

// TILT factors of 0.5 halve the luminance of every luminaire and the background light alike: every cell of the table,
// the reference room and a Zone's reading drop by 8 log10(2) = 2.408. The standard rooms hang the type upright, so a
// table of 0.5 at 0 degrees and 1 at 90 reads 0.5.
TEST(TabularUgr, TiltFactorsOfHalfTakeEightLogTwoOffEveryValue) {
    const Luminaire plain = LuminaireAt(ReadTestIes("cu-3.ies"), 0, 0, 0);
    const std::vector<UgrTableRow> full = BuildUgrTable(plain, 2.0, UgrOptions{});
    ASSERT_EQ(full.size(), 19u);
    UgrRoom room = UgrReferenceRoom(2.0, false);
    const double fullReference = WorstRoomUgr(plain, room, UgrOptions{});
    const double fullZone = TabularUgrForZone(plain, 6.2, 10, 2.0, 0.7, 0.5, UgrOptions{}).ugr;
    const double shift = 8.0 * std::log10(0.5);
    for (const std::vector<double>& factors : {std::vector<double>{0.5, 0.5}, std::vector<double>{0.5, 1.0}}) {
        SCOPED_TRACE("factors " + std::to_string(factors[0]) + ", " + std::to_string(factors[1]));
        Luminaire half = plain;
        SetTilt(half, 1, {0, 90}, factors);
        std::string error;
        const std::vector<UgrTableRow> table = BuildUgrTable(half, 2.0, UgrOptions{}, &error);
        ASSERT_EQ(table.size(), 19u) << error;
        for (std::size_t r = 0; r < table.size(); ++r) {
            for (int k = 0; k < 5; ++k) {
                EXPECT_GT(full[r].endwiseUgr[k], 10.0);
                EXPECT_NEAR(table[r].endwiseUgr[k] - full[r].endwiseUgr[k], shift, 1e-6) << "row " << r << " set " << k;
                EXPECT_NEAR(table[r].crosswiseUgr[k] - full[r].crosswiseUgr[k], shift, 1e-6)
                    << "row " << r << " set " << k;
            }
        }
        EXPECT_NEAR(WorstRoomUgr(half, room, UgrOptions{}) - fullReference, shift, 1e-6);
        EXPECT_NEAR(TabularUgrForZone(half, 6.2, 10, 2.0, 0.7, 0.5, UgrOptions{}).ugr - fullZone, shift, 1e-6);
    }
}

TEST(TabularUgr, FullTableOfARealLuminaire) {
    const Photometry::IesPhotometry cu3 = ReadTestIes("cu-3.ies");
    const std::vector<UgrTableRow> table = BuildUgrTable(LuminaireAt(cu3, 0, 0, 0), 2.0, UgrOptions{});
    ASSERT_EQ(table.size(), 19u);
    for (std::size_t r = 0; r < table.size(); ++r) {
        EXPECT_EQ(table[r].x, UgrStandardRooms()[r].x);
        EXPECT_EQ(table[r].y, UgrStandardRooms()[r].y);
        for (int k = 0; k < 5; ++k) {
            for (const double value : {table[r].crosswiseUgr[k], table[r].endwiseUgr[k]}) {
                EXPECT_TRUE(std::isfinite(value));
                EXPECT_GT(value, 10.0) << "row " << r << " set " << k;
                EXPECT_LT(value, 40.0) << "row " << r << " set " << k;
            }
        }
        // Darker walls and ceilings give less background light, so more glare.
        EXPECT_LT(table[r].endwiseUgr[0], table[r].endwiseUgr[4]);
    }
    // More luminaires in view in a longer room: the glare grows along Y.
    EXPECT_LT(table[6].endwiseUgr[0], table[11].endwiseUgr[0]);

    Archicad::UgrSheetTable sheet;
    sheet.rows = table;
    EXPECT_EQ(sheet.rows.size(), 19u);
    EXPECT_EQ(Archicad::UgrSheetTable{}.smallSource, 0);
}

TEST(TabularUgr, SymmetricLuminaireGivesEqualColumns) {
    const std::vector<UgrTableRow> table =
        BuildUgrTable(LuminaireAt(Downlight(2000, 0.4, 0.4), 0, 0, 0), 2.0, UgrOptions{});
    for (const UgrTableRow& row : table) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(row.crosswiseUgr[k], row.endwiseUgr[k], 1e-9) << row.x << "x" << row.y;
        }
    }
}

TEST(TabularUgr, TablesThatCannotBeComputedSayWhyInsteadOfShowingZeros) {
    struct Case {
        const char* name;
        std::function<void(Luminaire&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"no luminous area", [](Luminaire& l) { l.photometry.width = l.photometry.length = 0.0; },
         "nao declara a area luminosa"},
        {"type B", [](Luminaire& l) { l.photometry.photometricType = 2; }, "tipo C; esta e do tipo B"},
        {"type A", [](Luminaire& l) { l.photometry.photometricType = 3; }, "tipo C; esta e do tipo A"},
        {"flux not computable", [](Luminaire& l) { l.photometry.candela.pop_back(); }, "fluxo luminoso"},
        // A table of no light would read "< 10", the best verdict.
        {"TILT factors all 0",
         [](Luminaire& l) {
             SetTilt(l, 1, {0, 90}, {0, 0});
         },
         "a fotometria nao emite luz (kdTiltFactors: todos 0)"},
        {"TILT factor 0 where the standard rooms hang it (upright)",
         [](Luminaire& l) {
             SetTilt(l, 1, {0, 90}, {0, 1});
         },
         "a luminaria nao emite luz (kdTiltFactors: 0 no angulo de TILT em que e lida, 0 graus)"},
        {"TILT factors in a file",
         [](Luminaire& l) {
             l.photometry.tiltMode = 2;
             l.photometry.tiltFile = "lampada.tlt";
         },
         "kdTiltMode: 2, fatores de TILT num arquivo externo, que a tabela UGR nao le"},
        {"TILT angles the calculation does not convert",
         [](Luminaire& l) {
             SetTilt(l, 1, {10, 90}, {1, 1});
         },
         "kdTiltAngles: de 10 a 90, fora das faixas que o Radiance converte (0 a 90 ou 0 a 180)"},
    };
    for (const Case& c : cases) {
        Luminaire luminaire = LuminaireAt(Downlight(2000, 0.4, 0.4), 0, 0, 0);
        c.change(luminaire);
        std::string error;
        EXPECT_TRUE(BuildUgrTable(luminaire, 2.0, UgrOptions{}, &error).empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        error.clear();
        const TabularUgrResult zone = TabularUgrForZone(luminaire, 8, 4, 2.0, 0.7, 0.5, UgrOptions{}, &error);
        EXPECT_EQ(zone.ugr, 0.0);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(TabularUgr, MountingHeightsWithoutALayoutNeverReachACast) {
    for (const double H : {0.0, -2.0, std::nan(""), double(INFINITY), 1e-300}) {
        const UgrRoom room{8.0, 4.0, H, 1.2, 0.7, 0.5, 0.2, false};
        EXPECT_FALSE(StandardRoomLayout(room).empty()) << H;
        if (!(H > 0.0) || !std::isfinite(H)) {
            EXPECT_FALSE(BuildStandardRoomGeometry(room).solvable) << H;
        }
    }
    EXPECT_FALSE(BuildStandardRoomGeometry(UgrRoom{0.0, 4.0, 2.0}).solvable);
}

// The standard rooms are multiples of H: a luminaire stored at 1e308 m once laid out 1e8 copies of itself (9.4 GB).
// A height beyond any interior is refused with its reason, and nothing is laid out.
TEST(TabularUgr, MountingHeightsBeyondTheMethodAreRefusedWithTheirReason) {
    const Luminaire luminaire = LuminaireAt(Downlight(2000, 0.4, 0.4), 0, 0, 0);
    const struct {
        double H;
        const char* reason;
    } cases[] = {{1e308, "mais de 100 m acima do olho"},
                 {double(INFINITY), "mais de 100 m acima do olho"},
                 {std::nan(""), "mais de 100 m acima do olho"},
                 {100.5, "mais de 100 m acima do olho"},
                 {0.0, "nao ficam acima do olho"},
                 {-3.0, "nao ficam acima do olho"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(BuildUgrTable(luminaire, c.H, UgrOptions{}, &error).empty()) << c.H;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.H << ": " << error;
        error.clear();
        EXPECT_EQ(TabularUgrForZone(luminaire, 8, 4, c.H, 0.7, 0.5, UgrOptions{}, &error).ugr, 0.0) << c.H;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.H << ": " << error;
        UgrRoom reference = UgrReferenceRoom(c.H, false);
        EXPECT_EQ(WorstRoomUgr(luminaire, reference, UgrOptions{}), 0.0) << c.H;
        for (const UgrObserverResult& r : ComputeRoomUgr(luminaire, reference, UgrOptions{}))
            EXPECT_FALSE(r.valid) << c.H;
        EXPECT_TRUE(UgrMountingHeightProblem(c.H).find(c.reason) != std::string::npos) << c.H;
    }
    EXPECT_EQ(UgrMountingHeightProblem(100.0), "");
    EXPECT_EQ(UgrMountingHeightProblem(0.3), "");
    // Whatever a caller passes, a layout stays bounded.
    EXPECT_LE(StandardRoomLayout(UgrRoom{1e6, 1e6, 0.3}).size(), 200u * 200u);
}

TEST(TabularUgr, NoDownwardLightGivesZeros) {
    const auto up = PhotometryOf([](double g, double) { return g > 90 ? 500.0 : 0.0; });
    Luminaire luminaire = LuminaireAt(up, 0, 0, 0);
    luminaire.photometry.width = 0.3;
    luminaire.photometry.length = 0.3;
    UgrRoom room = UgrReferenceRoom(2.0, false);
    EXPECT_EQ(RateStandardRoom(luminaire, room, UgrReflectanceSets(), UgrOptions{}), std::vector<double>(5, 0.0));
    EXPECT_EQ(WorstRoomUgr(luminaire, room, UgrOptions{}), 0.0);
    EXPECT_TRUE(room.crosswise) << "left crosswise";
}

TEST(TabularUgr, ZoneRating) {
    const Photometry::IesPhotometry cu3 = ReadTestIes("cu-3.ies");
    const Luminaire luminaire = LuminaireAt(cu3, 0, 0, 0);
    const TabularUgrResult square = TabularUgrForZone(luminaire, 8, 8, 2.0, 0.7, 0.5, UgrOptions{});
    EXPECT_GT(square.ugr, 10);
    EXPECT_EQ(square.x, 4);
    EXPECT_EQ(square.y, 4);
    EXPECT_EQ(square.xRatio, 4);
    EXPECT_EQ(square.reflectanceSet, 0);
    const TabularUgrResult oblong = TabularUgrForZone(luminaire, 6.2, 10, 2.0, 0.5, 0.3, UgrOptions{});
    EXPECT_EQ(oblong.reflectanceSet, 3);
    EXPECT_TRUE((oblong.x == 4 && oblong.y == 6) || (oblong.x == 6 && oblong.y == 4) ||
                (oblong.x == 8 && oblong.y == 4))
        << oblong.x << "x" << oblong.y;
}

namespace {

// The 19 x 10 cells of a peer's table: crosswise for the five reflectance sets, then endwise.
std::vector<std::vector<double>> ReadPeerTable(const std::filesystem::path& file) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(TestSupport::ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            row.push_back(std::stod(cell));
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(TabularUgr, TablesOfRealLuminairesLieWithinThePeersSpread) {
    const std::filesystem::path folder = std::filesystem::path(SOLVANE_TESTDATA_DIR) / "ugr-peers";
    for (const char* sample : {"sample-01", "sample-02"}) {
        SCOPED_TRACE(sample);
        Photometry::IesPhotometry photometry;
        ASSERT_TRUE(
            Photometry::ReadIesText(TestSupport::ReadFile(folder / (std::string(sample) + ".ies")), photometry).ok);
        std::string error;
        const std::vector<UgrTableRow> table =
            BuildUgrTable(LuminaireAt(photometry, 0, 0, 0), 2.0, UgrOptions{}, &error);
        ASSERT_EQ(table.size(), 19u) << error;
        const auto relux = ReadPeerTable(folder / (std::string(sample) + "-relux.csv"));
        const auto dialux = ReadPeerTable(folder / (std::string(sample) + "-dialux.csv"));
        ASSERT_EQ(relux.size(), 19u);
        ASSERT_EQ(dialux.size(), 19u);
        double sumRelux = 0.0, sumDialux = 0.0, worst = 0.0;
        for (std::size_t r = 0; r < 19; ++r) {
            for (std::size_t k = 0; k < 10; ++k) {
                const double ours = k < 5 ? table[r].crosswiseUgr[k] : table[r].endwiseUgr[k - 5];
                const double a = std::abs(ours - relux[r][k]);
                const double b = std::abs(ours - dialux[r][k]);
                EXPECT_LE(std::min(a, b), 0.8) << "room " << r << " column " << k << ": " << ours << " vs "
                                               << relux[r][k] << " / " << dialux[r][k];
                worst = std::max(worst, std::min(a, b));
                sumRelux += a;
                sumDialux += b;
            }
        }
        std::printf("%s: worst cell %.2f from the nearer peer; mean |difference| %.3f (Relux), %.3f (DIALux)\n", sample,
                    worst, sumRelux / 190.0, sumDialux / 190.0);
        EXPECT_LE(sumRelux / 190.0, 0.45);
        EXPECT_LE(sumDialux / 190.0, 0.45);
    }
}
