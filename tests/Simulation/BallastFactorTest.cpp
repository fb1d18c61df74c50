// A ballast factor of 0 is read as 1 by the simulation itself, as the glare rating reads it: Radiance's converter
// would scale the light by it to nothing.

#include "Simulation/SimulationRun.hpp"

#include <gtest/gtest.h>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/Files.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

class BallastFactorTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    // Every point's value with direct light only, the same in every run (-dj 0).
    std::vector<double> Values(const Scene& scene) const {
        return DirectLightValues(radiance, folder.path / "calculo", scene);
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

// The sample's downlight at (x, 0, 2.8) with the given ballast factor, over a black floor and points on the work plane.
Luminaire Downlight(const std::string& name, double x, double ballast) {
    Luminaire l;
    l.name = name;
    l.guidText = name;
    EXPECT_TRUE(Kandelor::Photometry::ReadIesText(
                    TestSupport::ReadFile(SOLVANE_SOURCE_DIR "/samples/pecas/sv-dl-25.ies"), l.photometry)
                    .ok);
    l.photometry.ballastFactor = ballast;
    l.x = x;
    l.z = 2.8;
    return l;
}

TEST_F(BallastFactorTest, ABallastFactorOfZeroGivesTheLightOfOneAloneAndStacked) {
    const auto scene = [](std::vector<Luminaire> luminaires) {
        Scene s;
        s.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
        s.polygons.push_back(Floor(0, 10.0, 0.0));
        s.planes.push_back(PointRow("piso", {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0}, 0.05, 0.75));
        s.luminaires = std::move(luminaires);
        return s;
    };
    const struct {
        const char* what;
        std::vector<Luminaire> unset, one;
    } cases[] = {
        {"alone", {Downlight("a", 0.0, 0.0)}, {Downlight("a", 0.0, 1.0)}},
        // Two at one point are summed into one source, each with its share of light.
        {"stacked with one of 0.5",
         {Downlight("a", 0.0, 0.0), Downlight("b", 0.0, 0.5)},
         {Downlight("a", 0.0, 1.0), Downlight("b", 0.0, 0.5)}},
    };
    for (const auto& c : cases) {
        const std::vector<double> unset = Values(scene(c.unset)), one = Values(scene(c.one));
        ASSERT_EQ(unset.size(), 7u) << c.what;
        ASSERT_EQ(one.size(), unset.size()) << c.what;
        for (std::size_t k = 0; k < one.size(); ++k)
            EXPECT_NEAR(unset[k], one[k], 1e-6 * one[k] + 1e-9) << c.what << ", point " << k;
        EXPECT_GT(one[3], 50.0) << c.what << ": the point under it is lit";
    }
}

} // namespace
