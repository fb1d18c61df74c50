#pragma once

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SimulationRecords.hpp"
#include "Simulation/SimulationRun.hpp"

#include <vector>

namespace SimulationTest {

// The project's Radiance installation: $RADIANCE as scripts/env.sh sets it, else the checkout's own .venv.
inline Kandelor::Radiance::Installation ProjectRadiance() {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    return Kandelor::Radiance::FindInstallation({});
}

// Direct light only, in one process, in `work`: nothing reflects, and with no bounce rtrace samples each source at
// fixed points (-dj 0), so every value is the same in every run.
inline Kandelor::Simulation::SimulationOptions DirectOnlyOptions(const Kandelor::Radiance::Installation& radiance,
                                                                 const std::filesystem::path& work) {
    Kandelor::Simulation::SimulationOptions o;
    o.workFolder = work;
    o.binFolder = radiance.binFolder;
    o.libFolder = radiance.libFolder;
    o.processCount = 1;
    o.useEngineSettings = true;
    o.engine.ambientBounces = 0;
    return o;
}

// Every calculation point's value, all planes in order.
inline std::vector<double> EveryPointValue(const Kandelor::Simulation::SimulationResult& result) {
    std::vector<double> values;
    for (const Kandelor::Simulation::ZoneResult& zone : result.zones)
        values.insert(values.end(), zone.illuminance.begin(), zone.illuminance.end());
    return values;
}

// Every calculation point's value of the scene with direct light only (DirectOnlyOptions in `work`), the same in every
// run; a run that fails is a test failure.
inline std::vector<double> DirectLightValues(const Kandelor::Radiance::Installation& radiance,
                                             const std::filesystem::path& work,
                                             const Kandelor::Simulation::Scene& scene) {
    const Kandelor::Simulation::SimulationResult r =
        Kandelor::Simulation::RunSimulation(scene, DirectOnlyOptions(radiance, work), {}, {}, {});
    EXPECT_TRUE(r.ok) << r.error;
    return EveryPointValue(r);
}

} // namespace SimulationTest
