#pragma once
// The converged light at given points of a run's own scene, the reference the tests of reflected light hold each point
// against: ten bounces, every ambient ray traced (no cache, so no value of one place is used at another).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Support/Files.hpp"

namespace SimulationTest {

// rtrace's arguments for the converged light: ten bounces, every ambient ray traced, `divisions` of them per point and
// bounce, finely sampled sources. A ray's weight is its share of the divisions, so the limit weight falls with them:
// at 1e-5 the deeper bounces are cut, 0.7 % of a corridor's ceiling with 1024 rays and 3 % with 4096; at 1e-7 both
// read the same. The points vary from run to run by 1.1 % (median) with 1024 rays, 0.45 % with 4096.
inline std::vector<std::string> ConvergedArguments(std::int32_t divisions = 4096, const char* directSpacing = "0.1") {
    return {"-h",  "-I+", "-dj", "0",           "-lr", "16",  "-dt", "0",
            "-dc", "1",   "-ds", directSpacing, "-ab", "10",  "-ad", std::to_string(divisions),
            "-as", "0",   "-aa", "0",           "-lw", "1e-7"};
}

// `points` as "x y z dx dy dz" lines, traced in `work` against `octree` with `arguments`. Without a cache each point's
// value is its own, so the points are shared among `processes` rtraces at once, whose outputs follow each other in the
// points' order.
inline std::vector<double> ConvergedLight(const Kandelor::Radiance::Installation& radiance,
                                          const std::filesystem::path& work, const std::string& points,
                                          std::size_t count, std::size_t processes = 4,
                                          std::vector<std::string> arguments = ConvergedArguments(),
                                          const std::string& octree = "scene.oct") {
    std::vector<std::string> lines;
    std::istringstream in(points);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    arguments.push_back(octree);
    processes = std::max<std::size_t>(1, std::min(processes, lines.size()));
    std::vector<Kandelor::Radiance::ProcessJob> jobs;
    for (std::size_t p = 0; p < processes; ++p) {
        const std::string name = "converged_" + std::to_string(p + 1);
        std::ofstream slice(work / (name + ".pts"), std::ios::trunc);
        for (std::size_t k = p * lines.size() / processes; k < (p + 1) * lines.size() / processes; ++k)
            slice << lines[k] << '\n';
        Kandelor::Radiance::ProcessJob job;
        job.program = radiance.binFolder / "rtrace";
        job.arguments = arguments;
        job.workingFolder = work;
        job.inputFile = work / (name + ".pts");
        job.outputFile = work / (name + ".txt");
        job.rayPath = ".:" + radiance.libFolder.string();
        jobs.push_back(job);
    }
    std::string output;
    const std::vector<Kandelor::Radiance::ProcessResult> ran = Kandelor::Radiance::RunProcessBatch(jobs, {});
    for (std::size_t p = 0; p < jobs.size(); ++p) {
        EXPECT_TRUE(p < ran.size() && ran[p].started && ran[p].exitCode == 0)
            << (p < ran.size() ? ran[p].errorText : std::string("not run"));
        output += TestSupport::ReadFile(jobs[p].outputFile);
    }
    std::vector<double> converged;
    EXPECT_TRUE(Kandelor::Radiance::ParseIlluminance(output, count, converged));
    return converged;
}

} // namespace SimulationTest
