#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// One output of a program that runs now, whose growth measures the progress of its stage.
struct RunningOutput {
    std::filesystem::path file;
    std::uint64_t lines = 0;   // what it holds when its program is done
    std::uint64_t counted = 0; // what it held at the last count, never above `lines`
};

// What the progress of the current stage is measured by: the lines of the programs that have ended and the growing
// outputs of those that run, against the lines the stage's outputs hold when it is done.
struct PollState {
    std::int32_t stage = static_cast<std::int32_t>(SimulationStage::Preparation);
    std::vector<RunningOutput> outputs;
    std::uint64_t expectedLines = 0;
    // Lines of the stage's programs that have ended, whose outputs are no longer among `outputs`.
    std::uint64_t doneLines = 0;
};

// Writes the scene, converts and places the luminaires, builds the octree and runs rtrace on the calculation points
// (in one process, or a seed pass and several processes) and on the loose points. Every failure comes back as a
// result with `ok` false and `error` set. The working folder is locked for the whole run: when another run holds it,
// the result has `busy` set and nothing was touched. A run first clears the files its folder holds; a failed or
// cancelled one leaves its own there for the user to look into, unless it ran out of space.
SimulationResult RunSimulation(const Scene& scene, const SimulationOptions& options,
                               const std::function<bool()>& cancel, const std::function<void(const std::string&)>& log,
                               const std::function<void(SimulationStage, double)>& progress);

// The working folder of the calculation commands: "Solvane/calculo" in the user's private folder for large
// temporary files (its scene, points and outputs grow with the points; the runtime folder is for small files).
bool CalculationWorkFolder(std::filesystem::path& folder, std::string& error);

// Line feeds in the file, read from its start; a file that cannot be read (or is no regular file) counts 0.
std::uint64_t CountLineFeeds(const std::filesystem::path& file);

} // namespace Kandelor::Simulation
