#include "ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace Kandelor::Photometry;
using namespace Kandelor::Photometry::Testing;

namespace {

// A type C table sampled from a distribution given per (gamma, c).
IesPhotometry Sampled(std::vector<double> vertical, std::vector<double> horizontal,
                      const std::function<double(double, double)>& intensity) {
    IesPhotometry p;
    p.verticalAngles = std::move(vertical);
    p.horizontalAngles = std::move(horizontal);
    for (double c : p.horizontalAngles) {
        std::vector<double> row;
        for (double g : p.verticalAngles)
            row.push_back(intensity(g, c));
        p.candela.push_back(std::move(row));
    }
    return p;
}

std::vector<double> Steps(double from, double to, double step) {
    std::vector<double> out;
    for (int i = 0; from + i * step <= to + 1e-9; ++i)
        out.push_back(from + i * step);
    return out;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The plane number of a table whose value is the C angle itself, read at gamma 0.
IesPhotometry PlaneTable(std::vector<double> horizontal) {
    return Sampled({0, 90}, std::move(horizontal), [](double, double c) { return c; });
}

} // namespace

TEST(PhotometricCalculations, ExternalFilesMatchTheirReferenceFlux) {
    const std::pair<const char*, double> references[] = {
        {"cu-1.ies", 9217.18}, {"cu-2.ies", 5834.2}, {"cu-3.ies", 13359.57}, {"cu-4.ies", 5821.76}};
    for (const auto& [name, reference] : references) {
        IesPhotometry p;
        IesReadResult r = ReadIesText(ReadWholeFile(ExternalIesFolder() / name), p);
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
        double flux = TotalLuminousFlux(p);
        EXPECT_NEAR(flux, reference, reference * 0.002) << name;
    }
}

TEST(PhotometricCalculations, AnalyticFluxes) {
    const double pi = std::numbers::pi;
    // Uniform sphere: 4 pi I, whatever the horizontal symmetry of the table.
    for (auto horizontal :
         {std::vector<double>{0}, Steps(0, 90, 15), Steps(0, 180, 30), Steps(90, 270, 45), Steps(0, 360, 10)}) {
        IesPhotometry sphere = Sampled(Steps(0, 180, 5), horizontal, [](double, double) { return 100.0; });
        EXPECT_NEAR(TotalLuminousFlux(sphere), 400 * pi, 1e-9);
    }
    IesPhotometry hemisphere = Sampled(Steps(0, 90, 5), {0, 90, 180, 270, 360}, [](double, double) { return 100.0; });
    EXPECT_NEAR(TotalLuminousFlux(hemisphere), 200 * pi, 1e-9);

    // Cosine hemisphere pi I and cos^n 2 pi I / (n + 1), sampled finely; multiplier applied.
    for (int n : {1, 2, 5, 20}) {
        IesPhotometry p = Sampled(Steps(0, 90, 0.5), Steps(0, 360, 22.5),
                                  [n](double g, double) { return 200.0 * std::pow(std::cos(Radians(g)), n); });
        p.candelaMultiplier = 0.5;
        double expected = 2 * pi * 100.0 / (n + 1);
        EXPECT_NEAR(TotalLuminousFlux(p), expected, expected * 2e-4) << n;
    }
    // Lamp count and ballast factor do not scale the flux.
    IesPhotometry lamps = Sampled({0, 180}, {0}, [](double, double) { return 10.0; });
    lamps.numberOfLamps = 4;
    lamps.ballastFactor = 0.5;
    EXPECT_NEAR(TotalLuminousFlux(lamps), 40 * pi, 1e-9);
}

TEST(PhotometricCalculations, FluxCannotBeComputed) {
    IesPhotometry typeB = Sampled({0, 90}, {0}, [](double, double) { return 1.0; });
    typeB.photometricType = 2;
    EXPECT_EQ(TotalLuminousFlux(typeB), -1.0);
    EXPECT_EQ(IntensityAt(typeB, 0, 0), 0.0);
    EXPECT_EQ(TotalLuminousFlux(IesPhotometry{}), -1.0);
    IesPhotometry missingRow = Sampled({0, 90}, {0, 90}, [](double, double) { return 1.0; });
    missingRow.candela.pop_back();
    EXPECT_EQ(TotalLuminousFlux(missingRow), -1.0);
    IesPhotometry shortRow = Sampled({0, 45, 90}, {0, 90}, [](double, double) { return 1.0; });
    shortRow.candela[1].pop_back();
    EXPECT_EQ(TotalLuminousFlux(shortRow), -1.0);
    IesPhotometry equalPlanes = Sampled({0, 90}, {0}, [](double, double) { return 1.0; });
    equalPlanes.horizontalAngles = {30, 30};
    equalPlanes.candela.push_back(equalPlanes.candela[0]);
    EXPECT_EQ(TotalLuminousFlux(equalPlanes), 0.0);
    EXPECT_EQ(TotalLuminousFlux(Sampled({0}, {0}, [](double, double) { return 1.0; })), 0.0);
}

TEST(PhotometricCalculations, ZonalFluxTerm) {
    EXPECT_EQ(ZonalFluxTerm(1.0, 1.0, 5, 5), 0.0);
    EXPECT_EQ(ZonalFluxTerm(1.0, 0.5, 5, 5), 0.0);
    EXPECT_NEAR(ZonalFluxTerm(0, std::numbers::pi, 3, 3), 6.0, 1e-12);
    // I = x from 0 to pi: integral of x sin x is pi.
    EXPECT_NEAR(ZonalFluxTerm(0, std::numbers::pi, 0, std::numbers::pi), std::numbers::pi, 1e-12);
}

TEST(PhotometricCalculations, HorizontalFolding) {
    struct Case {
        std::vector<double> horizontal;
        double c;
        double plane;
    };
    // A half table from 180 to 360 mirrors about the 0-180 plane: C0 is C360, C90 reads C270.
    const Case cases[] = {
        {Steps(0, 90, 10), 100, 80},     {Steps(0, 90, 10), 200, 20},     {Steps(0, 90, 10), 350, 10},
        {Steps(0, 90, 10), -10, 10},     {Steps(0, 180, 10), 270, 90},    {Steps(90, 270, 10), 0, 180},
        {Steps(90, 270, 10), 300, 240},  {Steps(90, 270, 10), 80, 100},   {Steps(0, 360, 5), 365, 5},
        {Steps(0, 45, 5), 60, 45},       {Steps(0, 360, 5), -90, 270},    {Steps(180, 360, 10), 0, 360},
        {Steps(180, 360, 10), 90, 270},  {Steps(180, 360, 10), 170, 190}, {Steps(180, 360, 10), 200, 200},
        {Steps(180, 360, 10), 359, 359},
    };
    for (const Case& c : cases) {
        IesPhotometry p = PlaneTable(c.horizontal);
        EXPECT_NEAR(FoldHorizontalAngle(p, c.c), c.plane, 1e-9) << c.c;
        EXPECT_NEAR(IntensityAt(p, 0, c.c), c.plane, 1e-9) << c.c;
    }
}

TEST(PhotometricCalculations, IntensityInterpolation) {
    // Rotational symmetry: every c gives the same, linear between vertical samples.
    IesPhotometry round = Sampled({0, 30, 90}, {0}, [](double g, double) { return g == 0 ? 100 : g == 30 ? 40 : 10; });
    round.candelaMultiplier = 2;
    for (double c : {0.0, 77.0, 300.0})
        EXPECT_NEAR(IntensityAt(round, 15, c), 140, 1e-9);
    EXPECT_NEAR(IntensityAt(round, 60, 0), 50, 1e-9);
    EXPECT_NEAR(IntensityAt(round, 90 + 1e-7, 0), 20, 1e-9);
    EXPECT_NEAR(IntensityAt(round, -1e-7, 0), 200, 1e-9);
    EXPECT_EQ(IntensityAt(round, 90.001, 0), 0.0);
    EXPECT_EQ(IntensityAt(round, 120, 0), 0.0);

    // Bilinear in (gamma, c).
    IesPhotometry grid = Sampled({0, 10}, {0, 20, 40, 60, 80, 90}, [](double g, double c) { return g + 2 * c; });
    EXPECT_NEAR(IntensityAt(grid, 5, 30), 65, 1e-9);
    EXPECT_NEAR(IntensityAt(grid, 2.5, 85), 172.5, 1e-9);
    // A row of the wrong length reads as 0.
    grid.candela[1].push_back(1);
    EXPECT_NEAR(IntensityAt(grid, 0, 30), 0.5 * 80, 1e-9);
}

TEST(PhotometricCalculations, AngleIntervals) {
    std::size_t i = 99;
    double t = -1;
    EXPECT_FALSE(FindAngleInterval({}, 0, i, t));
    EXPECT_TRUE(FindAngleInterval({5}, 5 + 1e-7, i, t));
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(FindAngleInterval({5}, 5.1, i, t));
    ASSERT_TRUE(FindAngleInterval({0, 10, 20, 30}, 10, i, t));
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(t, 1.0);
    ASSERT_TRUE(FindAngleInterval({0, 10, 20, 30}, 30, i, t));
    EXPECT_EQ(i, 2u);
    EXPECT_EQ(t, 1.0);
    ASSERT_TRUE(FindAngleInterval({0, 10, 20, 30}, -1e-7, i, t));
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(t, 0.0);
    ASSERT_TRUE(FindAngleInterval({0, 10, 20, 30}, 25, i, t));
    EXPECT_EQ(i, 2u);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_FALSE(FindAngleInterval({0, 10}, 10.01, i, t));
    EXPECT_TRUE(AnglesEqual(1, 1 + 1e-6));
    EXPECT_FALSE(AnglesEqual(1, 1 + 1.1e-6));
}

TEST(PhotometricCalculations, PeakUnitsAndKeywords) {
    IesPhotometry p = Sampled({0, 90}, {0, 90}, [](double g, double c) { return g + c - 200; });
    EXPECT_EQ(PeakIntensity(p), 0.0);
    p.candela[1][0] = 50;
    p.candelaMultiplier = 3;
    EXPECT_EQ(PeakIntensity(p), 150.0);
    EXPECT_EQ(PeakIntensity(IesPhotometry{}), 0.0);
    EXPECT_EQ(UnitsToMetres(1), 0.3048);
    for (int units : {0, 2, 3})
        EXPECT_EQ(UnitsToMetres(units), 1.0);

    IesPhotometry k;
    k.keywords = {{"A", "1"}, {"LUMCAT", "x"}, {"B", "2"}, {"LUMCAT", "y"}, {"LUMCAT", "z"}};
    EXPECT_EQ(KeywordValue(k, "LUMCAT"), "x");
    EXPECT_EQ(KeywordValue(k, "lumcat"), "");
    SetKeyword(k, "LUMCAT", "new");
    ASSERT_EQ(k.keywords.size(), 3u);
    EXPECT_EQ(k.keywords[1].name, "LUMCAT");
    EXPECT_EQ(k.keywords[1].value, "new");
    EXPECT_EQ(k.keywords[2].name, "B");
    SetKeyword(k, "NONE", "");
    EXPECT_EQ(k.keywords.size(), 3u);
    SetKeyword(k, "A", "");
    EXPECT_EQ(k.keywords[0].value, "");
    SetKeyword(k, "C", "3");
    EXPECT_EQ(k.keywords.back().name, "C");
}
