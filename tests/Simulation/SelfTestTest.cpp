#include "Simulation/SelfTest.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "Simulation/RadianceSetup.hpp"
#include "Simulation/TestFolder.hpp"

using namespace Kandelor::Simulation;

TEST(SelfTest, PassesAgainstTheInstalledRadiance) {
    const auto radiance = SimulationTest::ProjectRadiance();
    ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    SimulationTest::TestFolder f;
    const SelfTestResult r = RadianceSelfTest(radiance.binFolder, radiance.libFolder, f.path / "teste_radiance");
    EXPECT_TRUE(r.calculated) << r.errorText;
    EXPECT_TRUE(r.passed) << "max deviation " << r.maxDeviation;
    // The first point lies 0.05 m beside the foot of the source.
    const double d2 = 0.05 * 0.05 + 2.9745 * 2.9745;
    EXPECT_NEAR(r.exactLux, 2.9745 / std::sqrt(d2) * 79.57747154594767 / d2, 1e-9);
    EXPECT_NEAR(r.computedLux, r.exactLux, 0.02 * r.exactLux);
    EXPECT_GT(r.seconds, 0.0);
}

TEST(SelfTest, SceneHasSixPoints) {
    const Scene s = SelfTestScene();
    ASSERT_EQ(s.planes.size(), 1u);
    EXPECT_EQ(GridPointCount(s.planes[0].grid), 6u);
    EXPECT_DOUBLE_EQ(GridPoints(s.planes[0].grid).front().x, 0.05);
}

TEST(SelfTest, ProgramsThatCannotRunReportTheRunError) {
    SimulationTest::TestFolder f;
    const SelfTestResult r = RadianceSelfTest(f.path / "bin", f.path / "lib", f.path / "work");
    EXPECT_FALSE(r.calculated);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.errorText, "teste: ies2rad: o programa nao pode ser iniciado");
    EXPECT_GT(r.seconds, 0.0);
}
