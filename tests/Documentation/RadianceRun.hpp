#pragma once
// One quick Radiance calculation of a scene in a folder of the test's own, for the checks of the estimate.

#include "Simulation/SimulationRun.hpp"

#include "Simulation/RadianceSetup.hpp"
#include "Simulation/TestFolder.hpp"

namespace DocumentationTest {

inline Kandelor::Simulation::SimulationResult RunQuickCalculation(const Kandelor::Simulation::Scene& scene) {
    using namespace Kandelor;
    const Radiance::Installation radiance = SimulationTest::ProjectRadiance();
    if (!radiance.complete) {
        Simulation::SimulationResult missing;
        missing.error = "Radiance not found; run scripts/setup.sh";
        return missing;
    }
    SimulationTest::TestFolder folder;
    Simulation::SimulationOptions options;
    options.workFolder = folder.path / "calculo";
    options.binFolder = radiance.binFolder;
    options.libFolder = radiance.libFolder;
    options.processCount = 2;
    options.useEngineSettings = true;
    options.engine = Simulation::ProfilePreset(Simulation::QuickStudy);
    return Simulation::RunSimulation(scene, options, {}, {}, {});
}

} // namespace DocumentationTest
