#include "Photometry/PhotometryRange.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Photometry/ExternalIesFiles.hpp"

using namespace Kandelor::Photometry;

namespace {

// A point source of one value in every direction.
IesPhotometry PointSource(double candela) {
    IesPhotometry p;
    p.verticalAngles = {0, 90, 180};
    p.horizontalAngles = {0};
    p.candela = {{candela, candela, candela}};
    return p;
}

} // namespace

// Real files, from downlights to a stadium floodlight, lie ten orders of magnitude or more within the bound: the
// bound refuses no luminaire there is, only numbers the calculation cannot hold.
TEST(PhotometryRange, RealFilesLieFarWithinTheBound) {
    std::vector<std::filesystem::path> files = Testing::ExternalIesFiles();
    for (const char* peer : {"sample-01.ies", "sample-02.ies"})
        files.push_back(std::filesystem::path(SOLVANE_TESTDATA_DIR) / "ugr-peers" / peer);
    ASSERT_GE(files.size(), 20u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        IesPhotometry p;
        const IesReadResult r = ReadIesText(Testing::ReadWholeFile(file), p);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(PhotometryRangeProblem(p, kIesFieldNames), "");
        const double intensity = std::fabs(PeakIntensity(p)) * std::max(p.ballastFactor, 1.0);
        EXPECT_GT(intensity, 0.0);
        EXPECT_LT(intensity, 1e-10 * MaxCalculableIntensity(p)) << intensity;
    }
}

// The bound is a luminance over the smallest source the converter makes: 1 mm across for any opening of that size
// or larger, the opening's own for a smaller round one.
TEST(PhotometryRange, TheBoundIsTheLuminanceOverTheSmallestConvertedSource) {
    const double pi = 3.141592653589793;
    IesPhotometry p = PointSource(100.0);
    EXPECT_DOUBLE_EQ(MaxCalculableIntensity(p), 1e30 * pi / 4.0 * 1e-6);
    p.width = p.length = 0.6; // a panel is converted no smaller
    EXPECT_DOUBLE_EQ(MaxCalculableIntensity(p), 1e30 * pi / 4.0 * 1e-6);
    p.width = -0.0006; // a disc of 0.6 mm, as a third of an ellipsoid's mean could be
    p.length = p.height = 0.0;
    const double disc = 1e30 * pi / 4.0 * 0.0004 * 0.0004;
    EXPECT_NEAR(MaxCalculableIntensity(p), disc, 1e-12 * disc);
    p.unitsType = 1; // the same number in feet
    EXPECT_NEAR(MaxCalculableIntensity(p), disc * 0.3048 * 0.3048, 1e-12 * disc);
}

// The calculation multiplies by the maintenance factor and the dimming: they count in the product and are named.
TEST(PhotometryRange, FactorsTheCalculationAddsCountAndAreNamed) {
    const IesPhotometry p = PointSource(1e23);
    EXPECT_EQ(PhotometryRangeProblem(p, kContractFieldNames), "");
    EXPECT_EQ(PhotometryRangeProblem(p, kContractFieldNames, {{10.0, "kdMaintenanceFactor"}, {1.0, "kdDimming"}}),
              "kdCandela x kdMaintenanceFactor: a intensidade de 1e+24 cd passa de 7.85e+23 cd, o maximo que o "
              "calculo comporta");
    EXPECT_EQ(PhotometryRangeProblem(p, kContractFieldNames, {{10.0, "kdMaintenanceFactor"}, {0.5, "kdDimming"}}), "");
    EXPECT_EQ(PhotometryRangeProblem(PointSource(0.0), kContractFieldNames, {{1e300, "kdMaintenanceFactor"}}),
              "kdMaintenanceFactor: 1e+300 passa de 7.85e+23, o maximo que o calculo comporta");
}
