// What the calculation refuses as beyond Radiance's converter, held against the real programs: each refused shape
// ends in a Radiance error or in light its data never gave, what the calculation takes converts, and a table it
// completes gives the light of the whole table.

#include "Photometry/ConverterShape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Simulation/LuminaireConversion.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/TestFolder.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "Support/AnalyticPhotometry.hpp"
#include "Support/Files.hpp"

namespace {

namespace P = Kandelor::Photometry;
namespace S = Kandelor::Simulation;

constexpr double kDegree = 3.141592653589793 / 180.0;

// A downlight of 1000 cd in every direction below it, with an opening of 0.2 x 0.3 m.
P::IesPhotometry Downlight() {
    P::IesPhotometry p;
    p.lumensPerLamp = -1;
    p.width = 0.2;
    p.length = 0.3;
    p.verticalAngles = {0, 45, 90};
    p.horizontalAngles = {0};
    p.candela = {{1000, 1000, 1000}};
    return p;
}

using TestSupport::AnalyticPhotometry;
using TestSupport::AngleSteps;

// The photometry as the calculation hands it to the converter.
P::IesPhotometry AsConverted(const P::IesPhotometry& p, std::string* reading = nullptr) {
    S::Luminaire luminaire;
    luminaire.photometry = p;
    P::IesPhotometry converted;
    EXPECT_TRUE(S::ConversionPhotometry(luminaire, converted, reading));
    return converted;
}

// Why the calculation does not hand the photometry to the converter: its type, opening or TILT data, or its angle
// tables as the calculation completes them; empty when it hands it.
std::string CalculationRefusal(P::IesPhotometry p) {
    if (std::string shape = P::ConverterShapeProblem(p, P::kIesFieldNames); !shape.empty())
        return shape;
    P::CompleteAngleTables(p, P::kIesFieldNames);
    return P::ConverterAngleProblem(p, P::kIesFieldNames);
}

// The analytic distribution of TestSupport::AnalyticIntensity with the light around the axis given by `around`:
// one value at each pole, and the symmetry of `around` about the planes it keeps.
double IntensityAround(double gamma, double around) {
    const double g = gamma * kDegree;
    const double down = std::max(std::cos(g), 0.0), up = std::max(-std::cos(g), 0.0), side = std::sin(g);
    return 600 * down * (1 + 0.7 * side * around) + 150 * up * (1 + 0.6 * side * around) + 30;
}

// The lateral symmetries of type C, each with a distribution that has it and the planes a table of it gives.
struct Symmetry {
    const char* name;
    std::vector<double> planes;
    std::function<double(double)> around; // of C, in degrees
};

std::vector<Symmetry> Symmetries() {
    const auto cosine = [](double k) { return [k](double c) { return std::cos(k * c * kDegree); }; };
    const auto sine = [](double c) { return std::sin(c * kDegree); };
    return {
        {"one horizontal angle", {0}, [](double) { return 0.0; }},
        {"0-90", AngleSteps(0, 90, 15), [=](double c) { return 0.5 * cosine(2)(c) + 0.3 * cosine(4)(c); }},
        {"0-180", AngleSteps(0, 180, 15), [=](double c) { return 0.6 * cosine(1)(c) + 0.4 * cosine(2)(c); }},
        {"90-270", AngleSteps(90, 270, 15), [=](double c) { return 0.6 * sine(c) + 0.4 * cosine(2)(c); }},
        {"0-360", AngleSteps(0, 360, 15),
         [=](double c) { return 0.6 * cosine(1)(c) + 0.4 * cosine(2)(c) + 0.3 * sine(c); }},
    };
}

// The distribution of the symmetry sampled at these vertical angles and its planes, absolute, from a point.
P::IesPhotometry SymmetricTable(const Symmetry& symmetry, const std::vector<double>& vertical) {
    P::IesPhotometry p;
    p.lumensPerLamp = -1;
    p.verticalAngles = vertical;
    p.horizontalAngles = symmetry.planes;
    for (const double c : symmetry.planes) {
        std::vector<double>& row = p.candela.emplace_back();
        for (const double gamma : vertical)
            row.push_back(IntensityAround(gamma, symmetry.around(c)));
    }
    return p;
}

class ConverterShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = SimulationTest::ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    // The photometry's IES text through ies2rad as the calculation runs it (the text as given, no rewriting), then
    // oconv and rtrace at points 10 m from it in the given directions (gamma from the nadir, C from the x axis),
    // facing it; their intensities (cd) go to `intensities`. Empty when every program ran, else the first complaint.
    std::string RunRadiance(const P::IesPhotometry& p, const std::vector<std::array<double, 2>>& directions = {{0, 0}},
                            std::vector<double>* intensities = nullptr, double distance = 10) {
        const std::function<bool()> cancel = [] { return false; };
        S::SimulationResult result;
        const S::ToolContext context{radiance.binFolder, folder.path, ".:" + radiance.libFolder.native(), cancel,
                                     result};
        std::filesystem::remove(folder.path / "l.rad");
        folder.Write("l.ies", P::WriteIesText(p));
        std::string error;
        if (!S::RunTool(context, "ies2rad", {"-dm", "-c", "1", "1", "1", "-m", "1", "-o", "l", "l.ies"}, {}, {},
                        error) ||
            !S::RunTool(context, "oconv", {"l.rad"}, {}, folder.path / "l.oct", error))
            return error;
        std::string points;
        for (const auto& [gamma, c] : directions) {
            const double g = gamma * kDegree, h = c * kDegree;
            const double d[3] = {std::sin(g) * std::cos(h), std::sin(g) * std::sin(h), -std::cos(g)};
            points += std::to_string(distance * d[0]) + " " + std::to_string(distance * d[1]) + " " +
                      std::to_string(distance * d[2]) + " " + std::to_string(-d[0]) + " " + std::to_string(-d[1]) +
                      " " + std::to_string(-d[2]) + "\n";
        }
        folder.Write("p.pts", points);
        if (!S::RunTool(context, "rtrace", {"-h", "-I+", "-ab", "0", "l.oct"}, folder.path / "p.pts",
                        folder.path / "p.txt", error))
            return error;
        if (intensities != nullptr) {
            intensities->clear();
            std::istringstream in(folder.Read("p.txt"));
            double r = 0, g = 0, b = 0;
            while (in >> r >> g >> b)
                intensities->push_back(179.0 * (0.265 * r + 0.67 * g + 0.065 * b) * distance * distance);
        }
        return {};
    }

    // Far enough that a luminaire's opening is a point: its emitting faces stand up to half its height off its
    // centre, which 100 m away moves a steep table's light by a percent.
    static constexpr double kFar = 10000;

    // Directions off every usual table's angles, around the whole sphere.
    static std::vector<std::array<double, 2>> Sweep() {
        std::vector<std::array<double, 2>> directions;
        for (const double gamma : AngleSteps(0.3, 179.8, 3.5))
            for (const double c : AngleSteps(0.7, 359.7, 9))
                directions.push_back({gamma, c});
        return directions;
    }

    // Radiance's intensities in the directions of Sweep() against the photometry's as the system reads it, times
    // `factor`, within `bound` (a share): the converter interpolates a box's brightness, not its intensity, between
    // the table's angles (0.2 % found at worst).
    static void ExpectIntensities(const std::vector<double>& radiance, const P::IesPhotometry& p, double factor,
                                  double bound = 5e-3) {
        const std::vector<std::array<double, 2>> directions = Sweep();
        ASSERT_EQ(radiance.size(), directions.size());
        const double peak = factor * P::PeakIntensity(p);
        std::size_t beyond = 0;
        for (std::size_t i = 0; i < directions.size(); ++i) {
            const auto [gamma, c] = directions[i];
            const double meant = factor * P::IntensityAt(p, gamma, c);
            if (std::abs(radiance[i] - meant) > bound * meant + 1e-6 * peak && ++beyond <= 3)
                ADD_FAILURE() << "gamma " << gamma << " C " << c << ": " << radiance[i] << " cd against " << meant;
        }
        EXPECT_EQ(beyond, 0u);
    }

    Kandelor::Radiance::Installation radiance;
    SimulationTest::TestFolder folder;
};

// Every combination of signs of width, length and height: ies2rad, handed the 2002 form, lays out the 12 of that
// form and fails on the others ("illegal source dimensions"); of those, the 7 shapes of the 1986 and 1995 forms lay
// out once rewritten, and only the 8 left are refused.
TEST_F(ConverterShapeTest, TheOpeningsTakenAreExactlyThoseRadianceLaysOut) {
    const std::vector<std::array<int, 3>> form2002 = {{0, 0, 0},    {1, 1, 0},   {1, 1, 1},   {1, 0, 1},
                                                      {0, 1, 1},    {-1, 0, 0},  {-1, -1, 0}, {-1, -1, 1},
                                                      {-1, -1, -1}, {-1, 1, -1}, {1, -1, -1}, {0, -1, -1}};
    std::size_t taken = 0;
    for (int w = -1; w <= 1; ++w)
        for (int l = -1; l <= 1; ++l)
            for (int h = -1; h <= 1; ++h) {
                P::IesPhotometry p = Downlight();
                p.width = 0.2 * w;
                p.length = 0.3 * l;
                p.height = 0.1 * h;
                SCOPED_TRACE(std::to_string(w) + " " + std::to_string(l) + " " + std::to_string(h));
                const bool of2002 =
                    std::find(form2002.begin(), form2002.end(), std::array<int, 3>{w, l, h}) != form2002.end();
                const std::string asWritten = RunRadiance(p);
                EXPECT_EQ(asWritten.empty(), of2002) << asWritten;
                const bool take = P::ConverterShapeProblem(p, P::kIesFieldNames).empty();
                P::ToConverterForm(p);
                if (of2002) {
                    EXPECT_TRUE(take);
                }
                if (take) {
                    ++taken;
                    EXPECT_EQ(RunRadiance(p), "");
                } else {
                    EXPECT_NE(RunRadiance(p), "");
                }
            }
    EXPECT_EQ(taken, 19u);
}

// Every opening the calculation takes, with a table of no lateral symmetry lighting below the horizon, above it or
// both ways: Radiance gives the table's light in every direction as the system reads it. A vertical cylinder lit both
// ways lost its side's light where Radiance's ray to the cylinder crossed one of its discs first (up to 96 % of it
// near the horizon); handed as the box around it, it gives the table's light.
TEST_F(ConverterShapeTest, EveryOpeningTakenGivesItsTablesLightInEveryDirection) {
    const std::vector<double> horizontal = AngleSteps(0, 360, 15);
    const std::vector<double> verticals[] = {AngleSteps(0, 90, 5), AngleSteps(90, 180, 5), AngleSteps(0, 180, 5)};
    std::size_t taken = 0;
    for (int w = -1; w <= 1; ++w)
        for (int l = -1; l <= 1; ++l)
            for (int h = -1; h <= 1; ++h)
                for (const std::vector<double>& vertical : verticals) {
                    P::IesPhotometry p = AnalyticPhotometry(vertical, horizontal);
                    p.width = 0.2 * w;
                    p.length = 0.3 * l;
                    p.height = 0.1 * h;
                    if (!P::ConverterShapeProblem(p, P::kIesFieldNames).empty())
                        continue;
                    SCOPED_TRACE(std::to_string(w) + " " + std::to_string(l) + " " + std::to_string(h) + ", vertical " +
                                 std::to_string(vertical.front()) + "-" + std::to_string(vertical.back()));
                    ++taken;
                    std::vector<double> intensities;
                    ASSERT_EQ(RunRadiance(AsConverted(p), Sweep(), &intensities, kFar), "");
                    // A box without width or length lit both ways is faces seen edge-on from the nadir and the
                    // horizon, whose brightness the converter's interpolation misses most there (0.94 % found).
                    const bool edgeOn = (w == 0 || l == 0) && h != 0 && vertical.front() < 90 && vertical.back() > 90;
                    ExpectIntensities(intensities, p, 1.0, edgeOn ? 0.015 : 5e-3);
                }
    EXPECT_EQ(taken, 19u * 3u);
}

// The external files all read and all convert as the calculation hands them, and Radiance gives each type C file's
// light in every direction as the system reads its table. Six of them write openings of the 1995 form (a cylinder or
// sphere whose diameter is in the width, elliptical and horizontal cylinders), which ies2rad, reading them as the 2002
// form, cannot lay out: handed them as written, every calculation with them would fail. One (cu-4) is a vertical
// cylinder lit both ways, whose side's light Radiance lost as the converter laid it out: 13 % at 45 degrees from the
// nadir, 52 % at 82.5.
TEST_F(ConverterShapeTest, EveryExternalFileConvertsAsTheCalculationHandsIt) {
    const std::vector<std::string> olderForm = {"pv95-ellipse_opening_along_length.ies",
                                                "pv95-ellipse_opening_along_width.ies",
                                                "pv95-horizontal_cylinder_opening_along_length.ies",
                                                "pv95-horizontal_cylinder_opening_along_width.ies",
                                                "pv95-round_opening_with_height.ies",
                                                "pv95-sphere_opening.ies"};
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SOLVANE_TESTDATA_DIR "/ies-external")) {
        if (entry.path().extension() != ".ies")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        P::IesPhotometry p;
        const P::IesReadResult read = P::ReadIesText(TestSupport::ReadFile(entry.path()), p);
        ASSERT_TRUE(read.ok) << read.error;
        const bool older = std::find(olderForm.begin(), olderForm.end(), name) != olderForm.end();
        EXPECT_EQ(RunRadiance(p).empty(), !older);
        S::Luminaire luminaire;
        luminaire.photometry = p;
        EXPECT_EQ(S::ConversionRefusal(luminaire), "");
        P::IesPhotometry converted;
        ASSERT_TRUE(S::ConversionPhotometry(luminaire, converted));
        if (p.photometricType != 1) {
            EXPECT_EQ(RunRadiance(converted), "");
            continue;
        }
        // Direction by direction, the light the table means as the system reads it (with the factors the converter
        // applies), to within its interpolation of a box's brightness between planes (0.2 % found at worst).
        std::vector<double> radiance;
        ASSERT_EQ(RunRadiance(converted, Sweep(), &radiance, kFar), "");
        P::CompleteAngleTables(p, P::kIesFieldNames);
        ExpectIntensities(radiance, p, P::BallastFactorAsRead(p) * p.futureUse);
    }
    EXPECT_EQ(files, 24u);
}

// Each shape refused for a Radiance error fails in one of its programs, and its nearest neighbour that is taken runs.
TEST_F(ConverterShapeTest, EachShapeRefusedForAnErrorFailsInRadianceAndItsNeighbourRuns) {
    const auto typeB = [](P::IesPhotometry& p) {
        p.photometricType = 2;
        p.verticalAngles = {-90, 0, 90};
    };
    const auto tilt = [](std::vector<double> angles, std::int32_t geometry = 1) {
        return [=](P::IesPhotometry& p) {
            p.tiltMode = 1;
            p.tiltGeometry = geometry;
            p.tiltAngles = angles;
            p.tiltFactors.assign(angles.size(), 1.0);
        };
    };
    const struct {
        const char* name;
        std::function<void(P::IesPhotometry&)> refused;
        std::function<void(P::IesPhotometry&)> taken;
    } cases[] = {
        {"type A against type C", [](P::IesPhotometry& p) { p.photometricType = 3; }, [](P::IesPhotometry&) {}},
        {"one vertical angle against two",
         [](P::IesPhotometry& p) {
             p.verticalAngles = {0};
             p.candela = {{1000}};
         },
         [](P::IesPhotometry& p) {
             p.verticalAngles = {0, 90};
             p.candela = {{1000, 1000}};
         }},
        {"type B of one horizontal angle against two", typeB,
         [&](P::IesPhotometry& p) {
             typeB(p);
             p.horizontalAngles = {0, 90};
             p.candela = {{1000, 1000, 1000}, {1000, 1000, 1000}};
         }},
        {"one TILT angle against two", tilt({0}), tilt({0, 90})},
        {"TILT geometry 4 against 3", tilt({0, 90}, 4), tilt({0, 90}, 3)},
        {"vertical angles the sixth digit merges against the fifth",
         [](P::IesPhotometry& p) {
             p.verticalAngles = {0, 89.99999, 90};
         },
         [](P::IesPhotometry& p) {
             p.verticalAngles = {0, 89.9999, 90};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P::IesPhotometry refused = Downlight(), taken = Downlight();
        c.refused(refused);
        c.taken(taken);
        EXPECT_NE(CalculationRefusal(refused), "");
        EXPECT_NE(RunRadiance(refused), "");
        EXPECT_EQ(CalculationRefusal(taken), "");
        EXPECT_EQ(RunRadiance(taken), "");
    }
}

// A table that stops short of the directions its source emits into runs without a word, and Radiance extrapolates
// it: a type C table to 60 degrees lights 60 to 90 with the value at 60, where the calculation's own intensity is
// 0; a table of C planes 0 to 45 lights C 60 with a value below the one at 45 that the calculation reads there and
// C 90 with none. Such tables are refused; the usual ones give what the calculation reads, within 1 %.
TEST_F(ConverterShapeTest, TablesShortOfTheirSourcesLightWhatTheDataNeverGave) {
    P::IesPhotometry shortVertical = Downlight();
    shortVertical.verticalAngles = {0, 30, 60};
    std::vector<double> intensities;
    ASSERT_EQ(RunRadiance(shortVertical, {{75, 0}}, &intensities), "");
    ASSERT_EQ(intensities.size(), 1u);
    EXPECT_NEAR(intensities[0], 1000.0, 20.0);
    EXPECT_EQ(P::IntensityAt(shortVertical, 75, 0), 0.0);
    EXPECT_NE(CalculationRefusal(shortVertical), "");

    P::IesPhotometry octant = Downlight();
    octant.horizontalAngles = {0, 45};
    octant.candela = {{1000, 1000, 1000}, {500, 500, 500}};
    ASSERT_EQ(RunRadiance(octant, {{30, 60}, {30, 90}}, &intensities), "");
    ASSERT_EQ(intensities.size(), 2u);
    EXPECT_LT(intensities[0], 0.8 * P::IntensityAt(octant, 30, 60)) << intensities[0];
    EXPECT_LT(intensities[1], 0.1 * P::IntensityAt(octant, 30, 90)) << intensities[1];
    EXPECT_NE(CalculationRefusal(octant), "");

    P::IesPhotometry quadrant = Downlight();
    quadrant.horizontalAngles = {0, 90};
    quadrant.candela = {{1000, 1000, 1000}, {500, 500, 500}};
    const std::vector<std::array<double, 2>> directions = {{30, 45}, {30, 120}, {30, 250}, {60, 300}, {80, 10}};
    ASSERT_EQ(RunRadiance(quadrant, directions, &intensities), "");
    ASSERT_EQ(intensities.size(), directions.size());
    for (std::size_t i = 0; i < directions.size(); ++i) {
        const double expected = P::IntensityAt(quadrant, directions[i][0], directions[i][1]);
        EXPECT_NEAR(intensities[i], expected, 0.01 * expected) << directions[i][0] << " " << directions[i][1];
    }
    EXPECT_EQ(CalculationRefusal(quadrant), "");
}

// A point is converted into a small sphere, which emits in every direction: a table of one hemisphere with light at
// its edge would be extrapolated into the other (a downlight would light the ceiling above it with a third of its
// horizontal intensity, an uplight the floor). Handed as the calculation hands it, the sphere lights only what its
// table covers, and within it what the calculation reads.
TEST_F(ConverterShapeTest, ASphereLightsOnlyTheHemisphereItsTableCovers) {
    P::IesPhotometry down = Downlight();
    down.width = down.length = 0.0;
    down.candela = {{1000, 800, 500}};
    P::IesPhotometry up = down;
    up.verticalAngles = {90, 135, 180};
    up.candela = {{500, 800, 1000}};
    P::IesPhotometry flood = down; // type B, laterally symmetric
    flood.photometricType = 2;
    flood.verticalAngles = {-90, 0, 90};
    flood.horizontalAngles = {0, 90};
    flood.candela = {{500, 1000, 500}, {500, 1000, 500}};
    const struct {
        const char* name;
        P::IesPhotometry photometry;
        std::vector<std::array<double, 2>> lit;  // directions the table covers
        std::vector<std::array<double, 2>> dark; // and the others
    } cases[] = {
        {"a downlight", down, {{0, 0}, {45, 30}, {80, 200}}, {{100, 0}, {135, 90}, {180, 0}}},
        {"an uplight", up, {{180, 0}, {135, 30}, {100, 200}}, {{80, 0}, {45, 90}, {0, 0}}},
        {"a type B flood", flood, {{0, 0}, {45, 0}, {45, 90}}, {{135, 0}, {180, 0}, {100, 270}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<double, 2>> directions = c.lit;
        directions.insert(directions.end(), c.dark.begin(), c.dark.end());
        std::vector<double> asWritten, converted;
        ASSERT_EQ(RunRadiance(c.photometry, directions, &asWritten), "");
        P::IesPhotometry form = c.photometry;
        P::ToConverterForm(form);
        ASSERT_EQ(RunRadiance(form, directions, &converted), "");
        ASSERT_EQ(converted.size(), directions.size());
        ASSERT_EQ(asWritten.size(), directions.size());
        for (std::size_t i = 0; i < c.lit.size(); ++i) {
            EXPECT_NEAR(converted[i], asWritten[i], 0.01 * asWritten[i]) << directions[i][0] << " " << directions[i][1];
            if (c.photometry.photometricType == 1) {
                const double meant = P::IntensityAt(c.photometry, directions[i][0], directions[i][1]);
                EXPECT_NEAR(converted[i], meant, 0.01 * meant) << directions[i][0] << " " << directions[i][1];
            }
        }
        bool extrapolated = false;
        for (std::size_t i = c.lit.size(); i < directions.size(); ++i) {
            EXPECT_LT(converted[i], 0.01) << directions[i][0] << " " << directions[i][1];
            extrapolated = extrapolated || asWritten[i] > 50.0;
        }
        EXPECT_TRUE(extrapolated) << "as written, the sphere lit beyond its table";
    }
}

// A table one step short of its range reads as the whole table. Horizontal angles from 0 to 345 are a table without
// lateral symmetry whose light closes on the 0 degree plane: handed with that plane at 360, it is the complete table.
// Vertical angles that stop a step short of a pole reach it, every plane going to their mean there. Through Radiance
// each gives the complete table's light within 1 % in every direction, the gaps included, where the table as written
// did not: Radiance extrapolated the planes past 345 (3 % high at C 357), and a point's sphere was dark past 175.
TEST_F(ConverterShapeTest, TablesAStepShortOfTheirRangeGiveTheLightOfTheCompleteTable) {
    const std::vector<double> vertical = AngleSteps(0, 180, 5), horizontal = AngleSteps(0, 360, 15);
    const P::IesPhotometry complete = AnalyticPhotometry(vertical, horizontal);
    const std::string poles = " a luz de cada plano C vai ate a media deles no polo)";
    const struct {
        const char* name;
        P::IesPhotometry table;
        std::string reading;
    } cases[] = {
        {"horizontal to 345", AnalyticPhotometry(vertical, AngleSteps(0, 345, 15)), ""},
        {"vertical to 175", AnalyticPhotometry(AngleSteps(0, 175, 5), horizontal),
         "angulos verticais: de 0 a 175, lidos de 0 a 180 (de 175 a 180" + poles},
        {"vertical from 5", AnalyticPhotometry(AngleSteps(5, 180, 5), horizontal),
         "angulos verticais: de 5 a 180, lidos de 0 a 180 (de 0 a 5" + poles},
        {"all three", AnalyticPhotometry(AngleSteps(5, 175, 5), AngleSteps(0, 345, 15)),
         "angulos verticais: de 5 a 175, lidos de 0 a 180 (de 0 a 5 e de 175 a 180" + poles},
    };
    // The gaps (C past 345, gamma within 5 degrees of a pole) and a few directions elsewhere.
    const std::vector<std::array<double, 2>> directions = {{0, 0},       {2, 100},   {4, 350},   {30, 352}, {60, 357},
                                                           {89, 355},    {120, 350}, {150, 359}, {176, 10}, {178, 200},
                                                           {179.5, 300}, {180, 0},   {45, 45},   {135, 225}};
    std::vector<double> expected;
    ASSERT_EQ(RunRadiance(AsConverted(complete), directions, &expected), "");
    ASSERT_EQ(expected.size(), directions.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalculationRefusal(c.table), "");
        P::IesPhotometry completed = c.table;
        EXPECT_EQ(P::CompleteAngleTables(completed, P::kIesFieldNames), c.reading);
        std::string reading;
        std::vector<double> converted, asWritten;
        ASSERT_EQ(RunRadiance(AsConverted(c.table, &reading), directions, &converted), "");
        EXPECT_EQ(reading, P::CompleteAngleTables(completed = c.table, P::kContractFieldNames));
        P::IesPhotometry written = c.table;
        P::ToConverterForm(written);
        ASSERT_EQ(RunRadiance(written, directions, &asWritten), "");
        ASSERT_EQ(converted.size(), directions.size());
        ASSERT_EQ(asWritten.size(), directions.size());
        bool differed = false;
        for (std::size_t i = 0; i < directions.size(); ++i) {
            EXPECT_NEAR(converted[i], expected[i], 0.01 * expected[i]) << directions[i][0] << " " << directions[i][1];
            differed = differed || std::abs(asWritten[i] - expected[i]) > 0.02 * expected[i];
        }
        EXPECT_TRUE(differed) << "as written, the table lit otherwise";
    }
    // The horizontal table so completed is the complete one.
    P::IesPhotometry closed = cases[0].table;
    P::CompleteAngleTables(closed, P::kIesFieldNames);
    EXPECT_EQ(closed.horizontalAngles, complete.horizontalAngles);
    EXPECT_EQ(closed.candela, complete.candela);
}

// A bilateral table whose last plane the file wrote a rounding off 180 reads as the table to 180 and converts as it,
// its warning aside: before, 180.0001 went to the converter as a table without lateral symmetry, the light from 180
// to 360 read toward the 0 degree plane, and 179.9999 was left out of the calculation. Two hundredths off, the table
// is no rounding of a symmetry: it converts as a table without one, and says how.
TEST_F(ConverterShapeTest, ABilateralTableWrittenARoundingOff180ConvertsAsTheTableTo180) {
    const P::IesPhotometry table = SymmetricTable(Symmetries()[2], AngleSteps(0, 180, 5));
    const auto converted = [](const P::IesPhotometry& p, std::string* reading) {
        P::IesPhotometry read;
        const P::IesReadResult result = P::ReadIesText(P::WriteIesText(p), read);
        EXPECT_TRUE(result.ok) << result.error;
        S::Luminaire luminaire;
        luminaire.photometry = read;
        EXPECT_EQ(S::ConversionRefusal(luminaire), "");
        return P::WriteIesText(AsConverted(read, reading));
    };
    std::string reading;
    const std::string exact = converted(table, &reading);
    EXPECT_EQ(reading, "");
    for (const double last : {180.0001, 179.9999, 180.01, 179.99}) {
        SCOPED_TRACE(last);
        P::IesPhotometry written = table;
        written.horizontalAngles.back() = last;
        EXPECT_EQ(converted(written, &reading), exact);
        EXPECT_EQ(reading, "");
    }
    P::IesPhotometry beyond = table;
    beyond.horizontalAngles.back() = 180.02;
    EXPECT_NE(converted(beyond, &reading), exact);
    EXPECT_EQ(reading, "kdHorizontalAngles: de 0 a 180.02, lidos de 0 a 360 (de 180.02 a 360 a luz de cada angulo "
                       "vertical vai ate a do plano C 0)");
}

// Horizontal angles that stop several steps short of 360 are a table without lateral symmetry whose light from the
// last plane to 360 goes in a straight line to that of the 0 degree plane, as LM-63 reads it: completed so, and said
// as the completion of the vertical angles is; one step short (0 to 345) it is the complete table and says nothing.
// The table as read gives that light and its flux before the completion (the import, the polar curve) and after it
// (the calculation, the glare table, the distribution), and through the real programs, within 1 %, in every
// direction of the gap.
TEST_F(ConverterShapeTest, HorizontalAnglesStepsShortOf360CloseOnThePlaneOf0AndSaySo) {
    const std::string closes = " a luz de cada angulo vertical vai ate a do plano C 0)";
    const struct {
        const char* name;
        std::vector<double> vertical, horizontal;
        std::string reading; // as the calculation names the part's fields
    } cases[] = {
        {"0-300", AngleSteps(0, 180, 5), AngleSteps(0, 300, 15),
         "kdHorizontalAngles: de 0 a 300, lidos de 0 a 360 (de 300 a 360" + closes},
        {"0-195", AngleSteps(0, 180, 5), AngleSteps(0, 195, 15),
         "kdHorizontalAngles: de 0 a 195, lidos de 0 a 360 (de 195 a 360" + closes},
        {"0-345", AngleSteps(0, 180, 5), AngleSteps(0, 345, 15), ""},
        {"0-195 and vertical 5-180", AngleSteps(5, 180, 5), AngleSteps(0, 195, 15),
         "kdHorizontalAngles: de 0 a 195, lidos de 0 a 360 (de 195 a 360" + closes +
             "; kdVerticalAngles: de 5 a 180, lidos de 0 a 180 (de 0 a 5 a luz de cada plano C vai ate a media deles "
             "no polo)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const P::IesPhotometry table = AnalyticPhotometry(c.vertical, c.horizontal);
        EXPECT_EQ(CalculationRefusal(table), "");
        P::IesPhotometry completed = table;
        const std::string reading = P::CompleteAngleTables(completed, P::kIesFieldNames);
        EXPECT_EQ(reading.empty(), c.reading.empty());
        EXPECT_EQ(reading.rfind("angulos horizontais: ", 0) == 0, !c.reading.empty()) << reading;
        EXPECT_EQ(completed.horizontalAngles.back(), 360.0);
        EXPECT_EQ(completed.candela.back(), completed.candela.front());
        const double last = c.horizontal.back();
        std::vector<std::array<double, 2>> directions;
        std::vector<double> meant;
        for (double gamma = c.vertical.front(); gamma <= 180; gamma += 2.5)
            for (double u = 0; u <= 1; u += 0.125) {
                const double in = P::IntensityAt(table, gamma, last * u), across = last + (360 - last) * u;
                const double lm63 = (1 - u) * P::IntensityAt(table, gamma, last) + u * P::IntensityAt(table, gamma, 0);
                EXPECT_NEAR(P::IntensityAt(completed, gamma, across), lm63, 1e-9 * lm63) << gamma << " " << across;
                EXPECT_NEAR(P::IntensityAt(table, gamma, across), lm63, 1e-9 * lm63) << gamma << " " << across;
                EXPECT_NEAR(P::IntensityAt(completed, gamma, last * u), in, 1e-9 * in) << gamma << " " << last * u;
                directions.push_back({gamma, across});
                meant.push_back(lm63);
            }
        if (c.vertical.front() == 0) { // a pole reached adds light the table as read does not have
            EXPECT_NEAR(P::TotalLuminousFlux(table), P::TotalLuminousFlux(completed),
                        1e-12 * P::TotalLuminousFlux(completed));
        }

        std::string said;
        std::vector<double> converted;
        ASSERT_EQ(RunRadiance(AsConverted(table, &said), directions, &converted), "");
        EXPECT_EQ(said, c.reading);
        ASSERT_EQ(converted.size(), directions.size());
        std::size_t beyond = 0;
        for (std::size_t i = 0; i < directions.size(); ++i)
            if (std::abs(converted[i] - meant[i]) > 0.01 * meant[i] && ++beyond <= 3)
                ADD_FAILURE() << "gamma " << directions[i][0] << " C " << directions[i][1] << ": " << converted[i]
                              << " cd against " << meant[i];
        EXPECT_EQ(beyond, 0u);
    }
}

// Every symmetry's table with vertical angles a step short of a pole, against its complete table: the table the
// calculation completes (and the glare table and the distribution read) gives the complete table's light at every
// direction of a fine sweep, within 1 % in the step next to the pole (where the complete table has the pole's own
// value, the completion the planes' mean) and exactly elsewhere; handed to the converter, it gives through the real
// programs the light of the complete table handed alike at every direction, within 1 %. The planes' mean is known
// apart from the code: the light around the axis of each distribution averages to 0 over its planes, so the pole
// takes the value of no light around it at the angle next to it, and the completion reads that table exactly (a
// pole of one plane's value is within 1 % of the complete table where that plane's light around the axis is small).
TEST_F(ConverterShapeTest, EverySymmetrysTableAStepShortOfAPoleGivesTheLightOfItsCompleteTable) {
    const std::string poles = " a luz de cada plano C vai ate a media deles no polo)";
    const struct {
        const char* name;
        std::vector<double> given, complete;
        std::string reading;
    } forms[] = {
        {"vertical 5-90", AngleSteps(5, 90, 5), AngleSteps(0, 90, 5),
         "angulos verticais: de 5 a 90, lidos de 0 a 90 (de 0 a 5" + poles},
        {"vertical 0-175", AngleSteps(0, 175, 5), AngleSteps(0, 180, 5),
         "angulos verticais: de 0 a 175, lidos de 0 a 180 (de 175 a 180" + poles},
        {"vertical 5-180", AngleSteps(5, 180, 5), AngleSteps(0, 180, 5),
         "angulos verticais: de 5 a 180, lidos de 0 a 180 (de 0 a 5" + poles},
        {"vertical 5-175", AngleSteps(5, 175, 5), AngleSteps(0, 180, 5),
         "angulos verticais: de 5 a 175, lidos de 0 a 180 (de 0 a 5 e de 175 a 180" + poles},
        {"vertical 90-175", AngleSteps(90, 175, 5), AngleSteps(90, 180, 5),
         "angulos verticais: de 90 a 175, lidos de 90 a 180 (de 175 a 180" + poles},
    };
    // Through the programs: every 2.5 degrees, and every degree within the step next to each pole.
    std::vector<std::array<double, 2>> directions;
    std::vector<double> gammas = AngleSteps(0, 180, 2.5);
    for (const double g : {1.0, 2.0, 3.0, 4.0, 176.0, 177.0, 178.0, 179.0})
        gammas.push_back(g);
    for (const double gamma : gammas)
        for (const double c : AngleSteps(0, 352.5, 7.5))
            directions.push_back({gamma, c});
    const auto expectNear = [](double value, double against, double tolerance, const std::string& where) {
        if (std::abs(value - against) <= tolerance)
            return true;
        ADD_FAILURE() << where << ": " << value << " cd against " << against;
        return false;
    };
    for (const Symmetry& symmetry : Symmetries()) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(symmetry.name) + ", " + form.name);
            const P::IesPhotometry given = SymmetricTable(symmetry, form.given);
            const P::IesPhotometry complete = SymmetricTable(symmetry, form.complete);
            // The complete table with each pole the completion reaches at the mean of the planes next to it.
            P::IesPhotometry mean = complete;
            for (std::vector<double>& row : mean.candela) {
                if (form.given.front() > form.complete.front())
                    row.front() = IntensityAround(form.given.front(), 0);
                if (form.given.back() < form.complete.back())
                    row.back() = IntensityAround(form.given.back(), 0);
            }
            EXPECT_EQ(CalculationRefusal(given), "");
            P::IesPhotometry completed = given;
            EXPECT_EQ(P::CompleteAngleTables(completed, P::kIesFieldNames), form.reading);
            std::size_t beyond = 0;
            for (double gamma = 0; gamma <= 180; gamma += 0.5)
                for (double c = 0; c < 360; c += 5) {
                    const double read = P::IntensityAt(completed, gamma, c), meant = P::IntensityAt(complete, gamma, c);
                    const bool nextToAPole = gamma < form.given.front() || gamma > form.given.back();
                    const std::string where = "gamma " + std::to_string(gamma) + " C " + std::to_string(c);
                    if ((!expectNear(read, meant, nextToAPole ? 0.01 * meant : 0.0, where) ||
                         !expectNear(read, P::IntensityAt(mean, gamma, c), 1e-9 * meant, where + " (mean)")) &&
                        ++beyond == 3)
                        return;
                }
            EXPECT_NEAR(P::TotalLuminousFlux(completed), P::TotalLuminousFlux(complete),
                        0.001 * P::TotalLuminousFlux(complete));

            std::vector<double> converted, expected, ofTheMean;
            ASSERT_EQ(RunRadiance(AsConverted(given), directions, &converted), "");
            ASSERT_EQ(RunRadiance(AsConverted(complete), directions, &expected), "");
            ASSERT_EQ(RunRadiance(AsConverted(mean), directions, &ofTheMean), "");
            ASSERT_EQ(converted.size(), directions.size());
            ASSERT_EQ(expected.size(), directions.size());
            ASSERT_EQ(ofTheMean.size(), directions.size());
            beyond = 0;
            for (std::size_t i = 0; i < directions.size(); ++i) {
                const std::string where =
                    "gamma " + std::to_string(directions[i][0]) + " C " + std::to_string(directions[i][1]);
                if ((!expectNear(converted[i], expected[i], 0.01 * expected[i] + 0.01, where) ||
                     !expectNear(converted[i], ofTheMean[i], 1e-4 * ofTheMean[i] + 0.01, where + " (mean)")) &&
                    ++beyond == 3)
                    return;
            }
        }
    }
}

// Each lateral symmetry's form of a luminaire whose light differs on the sides the form does not mirror (C 0 and C 90
// for 0-90, C 0 and C 180 for 0-180, C 90 and C 270 for 90-270), against the same luminaire's table of the whole turn,
// over every vertical range the calculation takes (those a step short of a pole completed first): through the real
// programs every direction of a sweep gives the whole table's light, and the light the form gives as LM-63 reads it.
// Handed as written, the 90-270 form lights the mirror of its sides about the 0-180 plane (C 90 reads C 270); handed
// unfolded into the whole turn it lights the side it describes. Its ends written a rounding off 90 and 270 read as
// them, and are handed alike.
TEST_F(ConverterShapeTest, EachLateralSymmetryFormGivesTheLightOfItsWholeTurnTable) {
    const std::vector<std::vector<double>> verticals = {AngleSteps(0, 90, 5), AngleSteps(0, 180, 5),
                                                        AngleSteps(90, 180, 5), AngleSteps(5, 90, 5),
                                                        AngleSteps(0, 175, 5)};
    std::vector<std::array<double, 2>> directions;
    std::vector<double> gammas = AngleSteps(1.25, 178.75, 5);
    gammas.insert(gammas.end(), {0.0, 90.0, 180.0});
    for (const double gamma : gammas)
        for (const double c : AngleSteps(0, 356.25, 3.75))
            directions.push_back({gamma, c});
    const std::vector<Symmetry> symmetries = Symmetries();
    Symmetry whole = symmetries.back();
    for (const Symmetry& symmetry : symmetries) {
        for (const std::vector<double>& vertical : verticals) {
            SCOPED_TRACE(std::string(symmetry.name) + ", vertical " + std::to_string(vertical.front()) + "-" +
                         std::to_string(vertical.back()));
            const P::IesPhotometry form = SymmetricTable(symmetry, vertical);
            whole.around = symmetry.around;
            const P::IesPhotometry turn = SymmetricTable(whole, vertical);
            ASSERT_EQ(CalculationRefusal(form), "");
            std::vector<double> converted, expected;
            ASSERT_EQ(RunRadiance(AsConverted(form), directions, &converted), "");
            ASSERT_EQ(RunRadiance(AsConverted(turn), directions, &expected), "");
            ASSERT_EQ(converted.size(), directions.size());
            ASSERT_EQ(expected.size(), directions.size());
            P::IesPhotometry completed = form;
            P::CompleteAngleTables(completed, P::kIesFieldNames);
            std::size_t beyond = 0;
            for (std::size_t i = 0; i < directions.size(); ++i) {
                const auto [gamma, c] = directions[i];
                const double read = P::IntensityAt(completed, gamma, c);
                if ((std::abs(converted[i] - expected[i]) > 1e-4 * expected[i] + 1e-3 ||
                     std::abs(converted[i] - read) > 1e-4 * read + 1e-3) &&
                    ++beyond <= 3)
                    ADD_FAILURE() << "gamma " << gamma << " C " << c << ": " << converted[i] << " cd against "
                                  << expected[i] << " (whole turn), " << read << " (as read)";
            }
            EXPECT_EQ(beyond, 0u);
        }
    }

    // The 90-270 form as written: the converter mirrors it, C 90 and C 270 each lit with the other's light.
    const P::IesPhotometry form = SymmetricTable(symmetries[3], AngleSteps(0, 90, 5));
    ASSERT_EQ(form.horizontalAngles, AngleSteps(90, 270, 15));
    std::vector<double> mirrored;
    const std::vector<std::array<double, 2>> sides = {{60, 90}, {60, 270}};
    ASSERT_EQ(RunRadiance(form, sides, &mirrored), "");
    ASSERT_EQ(mirrored.size(), 2u);
    EXPECT_NEAR(mirrored[0], P::IntensityAt(form, 60, 270), 1e-3 * mirrored[0]);
    EXPECT_NEAR(mirrored[1], P::IntensityAt(form, 60, 90), 1e-3 * mirrored[1]);
    EXPECT_GT(P::IntensityAt(form, 60, 90), 1.5 * P::IntensityAt(form, 60, 270));

    // Ends a rounding off 90 and 270, read through the IES reader, are handed as the table from 90 to 270.
    P::IesPhotometry rounded = form;
    rounded.horizontalAngles.front() = 90.0001;
    rounded.horizontalAngles.back() = 269.9999;
    P::IesPhotometry read;
    const P::IesReadResult result = P::ReadIesText(P::WriteIesText(rounded), read);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(P::WriteIesText(AsConverted(read)), P::WriteIesText(AsConverted(form)));
    const P::IesPhotometry unfolded = AsConverted(form);
    EXPECT_EQ(unfolded.horizontalAngles, AngleSteps(0, 360, 15));
}

// A table symmetric about the 90-270 plane, whatever its planes (two alone, 180 among them or not, unequal steps, ends
// a rounding off 90 and 270), is handed as the table of the whole turn with the same light in every direction as LM-63
// reads the form, and the same flux; its planes ascend from 0 to 360.
TEST(ConverterShape, A90To270TableIsHandedAsTheWholeTurnItMeans) {
    const std::vector<std::vector<double>> planeSets = {{90, 270},
                                                        {90, 180, 270},
                                                        {90, 100, 200, 270},
                                                        {90, 95, 170, 185, 260, 270},
                                                        AngleSteps(90, 270, 1),
                                                        {90.0000004, 135, 225, 269.9999996}};
    for (const std::vector<double>& planes : planeSets) {
        SCOPED_TRACE(std::to_string(planes.size()) + " planes from " + std::to_string(planes[1]));
        P::IesPhotometry table = AnalyticPhotometry(AngleSteps(0, 90, 5), planes);
        table.width = 0.2; // not a point, whose sphere the converter's table darkens past its ends
        table.length = 0.3;
        P::IesPhotometry handed = table;
        P::ToConverterForm(handed);
        ASSERT_TRUE(P::IsAscending(handed.horizontalAngles));
        EXPECT_EQ(handed.horizontalAngles.front(), 0.0);
        EXPECT_EQ(handed.horizontalAngles.back(), 360.0);
        ASSERT_EQ(handed.candela.size(), handed.horizontalAngles.size());
        EXPECT_NEAR(P::TotalLuminousFlux(handed), P::TotalLuminousFlux(table), 1e-9 * P::TotalLuminousFlux(table));
        std::size_t beyond = 0;
        for (double gamma = 0; gamma <= 90; gamma += 2.5)
            for (double c = 0; c <= 360; c += 0.5) {
                const double meant = P::IntensityAt(table, gamma, c), read = P::IntensityAt(handed, gamma, c);
                if (std::abs(read - meant) > 1e-9 * meant && ++beyond <= 3)
                    ADD_FAILURE() << "gamma " << gamma << " C " << c << ": " << read << " against " << meant;
            }
        EXPECT_EQ(beyond, 0u);
    }
}

// The ranges the converter lays out are handed as they are; the rest that no completion reaches are refused by the
// calculation, naming the field.
TEST_F(ConverterShapeTest, UsualRangesAreHandedAsTheyAreAndTheRestRefused) {
    const std::string symmetries = ", fora das simetrias que o Radiance converte no tipo C (0 a 90, 0 a 180, 90 a 270, "
                                   "ou de 0 a um angulo acima de 180 ate 360)";
    const std::string ranges = ", fora das faixas que o Radiance converte no tipo C (0 a 90, 90 a 180 ou 0 a 180, ou "
                               "a no maximo um passo da tabela de um polo)";
    const struct {
        const char* name;
        std::vector<double> vertical, horizontal;
        std::string refusal; // empty: handed unchanged
    } cases[] = {
        {"0-90 by 0-90", AngleSteps(0, 90, 15), AngleSteps(0, 90, 15), ""},
        {"0-180 by 0-180", AngleSteps(0, 180, 15), AngleSteps(0, 180, 15), ""},
        {"0-180 by 0-360", AngleSteps(0, 180, 15), AngleSteps(0, 360, 15), ""},
        {"0-90 by 90-270", AngleSteps(0, 90, 15), AngleSteps(90, 270, 15), ""},
        {"90-180 by one angle", AngleSteps(90, 180, 15), {37}, ""},
        {"horizontal 10 to 350", AngleSteps(0, 90, 15), AngleSteps(10, 350, 20),
         "angulos horizontais: de 10 a 350" + symmetries},
        {"horizontal 0 to 165", AngleSteps(0, 90, 15), AngleSteps(0, 165, 15),
         "angulos horizontais: de 0 a 165" + symmetries},
        {"vertical 20 to 160", AngleSteps(20, 160, 10), AngleSteps(0, 90, 15),
         "angulos verticais: de 20 a 160" + ranges},
        {"vertical 0 to 120 by 30", AngleSteps(0, 120, 30), {0}, "angulos verticais: de 0 a 120" + ranges},
        {"vertical 0 to 85, short of the horizon", AngleSteps(0, 85, 5), {0}, "angulos verticais: de 0 a 85" + ranges},
        {"vertical 95 to 180, short of the horizon",
         AngleSteps(95, 180, 5),
         {0},
         "angulos verticais: de 95 a 180" + ranges},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const P::IesPhotometry table = AnalyticPhotometry(c.vertical, c.horizontal);
        EXPECT_EQ(CalculationRefusal(table), c.refusal);
        P::IesPhotometry completed = table;
        EXPECT_EQ(P::CompleteAngleTables(completed, P::kIesFieldNames), "");
        EXPECT_EQ(completed.verticalAngles, table.verticalAngles);
        EXPECT_EQ(completed.horizontalAngles, table.horizontalAngles);
        EXPECT_EQ(completed.candela, table.candela);
    }
}

} // namespace
