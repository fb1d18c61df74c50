#pragma once

#include <chrono>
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

// How long the test calculation may run: it takes about a second, and a program that never answers must not hold
// the check (and the user, who waits for it) for ever.
inline constexpr std::chrono::milliseconds kSelfTestTimeLimit{60'000};

// The scene of the self-test: an isotropic 1000 lm source 3 m above a strip of floor points, nothing else.
Scene SelfTestScene();
// The self-test's scratch folder: "Solvane/teste_radiance" in the user's private temporary folder.
bool SelfTestWorkFolder(std::filesystem::path& folder, std::string& error);
// Runs that scene through the normal simulation and compares every value with the exact inverse-square value. A run
// that outlasts the time limit is stopped, its programs ended, and the test has not calculated.
SelfTestResult RadianceSelfTest(const std::filesystem::path& binFolder, const std::filesystem::path& libFolder,
                                const std::filesystem::path& workFolder,
                                std::chrono::milliseconds timeLimit = kSelfTestTimeLimit);

} // namespace Kandelor::Simulation
