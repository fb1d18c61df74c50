#pragma once

#include <filesystem>
#include <string>

#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

struct SelfTestResult {
    bool calculated = false;
    bool passed = false;
    double computedLux = 0.0;
    double exactLux = 0.0;
    double maxDeviation = 0.0; // fraction: 0.02 is 2 %
    double seconds = 0.0;
    std::string errorText;
};

// The scene of the self-test: an isotropic 1000 lm source 3 m above a strip of floor points, nothing else.
Scene SelfTestScene();
// The self-test's scratch folder: "Solvane/teste_radiance" in the user's private temporary folder.
bool SelfTestWorkFolder(std::filesystem::path& folder, std::string& error);
// Runs that scene through the normal simulation and compares every value with the exact inverse-square value.
SelfTestResult RadianceSelfTest(const std::filesystem::path& binFolder, const std::filesystem::path& libFolder,
                                const std::filesystem::path& workFolder);

} // namespace Kandelor::Simulation
