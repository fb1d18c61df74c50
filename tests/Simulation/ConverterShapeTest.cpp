// What the calculation refuses as beyond Radiance's converter, held against the real programs: each refused shape
// ends in a Radiance error or in light its data never gave, and what the calculation takes converts.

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
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/TestFolder.hpp"
#include "Simulation/ToolInvocation.hpp"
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
                            std::vector<double>* intensities = nullptr) {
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
            points += std::to_string(10 * d[0]) + " " + std::to_string(10 * d[1]) + " " + std::to_string(10 * d[2]) +
                      " " + std::to_string(-d[0]) + " " + std::to_string(-d[1]) + " " + std::to_string(-d[2]) + "\n";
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
                intensities->push_back(179.0 * (0.265 * r + 0.67 * g + 0.065 * b) * 100.0);
        }
        return {};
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

// The external files all read and all convert as the calculation hands them. Six of them write openings of the 1995
// form (a cylinder or sphere whose diameter is in the width, elliptical and horizontal cylinders), which ies2rad,
// handed them as written in the 2002 form, could not lay out: every calculation with them failed.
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
        P::ToConverterForm(p);
        EXPECT_EQ(RunRadiance(p), "");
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
        EXPECT_NE(P::ConverterShapeProblem(refused, P::kIesFieldNames), "");
        EXPECT_NE(RunRadiance(refused), "");
        EXPECT_EQ(P::ConverterShapeProblem(taken, P::kIesFieldNames), "");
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
    EXPECT_NE(P::ConverterShapeProblem(shortVertical, P::kIesFieldNames), "");

    P::IesPhotometry octant = Downlight();
    octant.horizontalAngles = {0, 45};
    octant.candela = {{1000, 1000, 1000}, {500, 500, 500}};
    ASSERT_EQ(RunRadiance(octant, {{30, 60}, {30, 90}}, &intensities), "");
    ASSERT_EQ(intensities.size(), 2u);
    EXPECT_LT(intensities[0], 0.8 * P::IntensityAt(octant, 30, 60)) << intensities[0];
    EXPECT_LT(intensities[1], 0.1 * P::IntensityAt(octant, 30, 90)) << intensities[1];
    EXPECT_NE(P::ConverterShapeProblem(octant, P::kIesFieldNames), "");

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
    EXPECT_EQ(P::ConverterShapeProblem(quadrant, P::kIesFieldNames), "");
}

// A point is converted into a small sphere, which emits in every direction: a table of one hemisphere with light at
// its edge was extrapolated into the other (a downlight lit the ceiling above it with a third of its horizontal
// intensity, an uplight the floor). Handed as the calculation hands it, the sphere lights only what its table covers,
// and within it what the calculation reads.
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

} // namespace
