// Floors of N offices in a row (walls, slabs, a work plane and 5 luminaires each, quick profile, 4 processes): the
// run's seconds, the work outside Radiance (this process's own CPU time) and, against the 2-office floor, the time
// ratio (goal: 128 offices in at most 40 x the 2-office time, for 64 x the points). With `whole` set (second
// argument 1) every point weighs every luminaire, the whole-floor reference; `max_difference` is then the largest
// per-point difference of the enclosure run against it, in percent, and that of each zone's mean.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "FloorScenes.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SimulationRun.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;
using Clock = std::chrono::steady_clock;

namespace {

double OwnCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_Floor(benchmark::State& state) {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    const Radiance::Installation radiance = Radiance::FindInstallation({});
    if (!radiance.complete) {
        state.SkipWithError("Radiance not found; run scripts/setup.sh");
        return;
    }
    const int offices = static_cast<int>(state.range(0));
    const bool whole = state.range(1) != 0;
    const bool directOnly = state.range(2) != 0;
    const Scene scene = Bench::Offices(offices, 0.07);
    const auto root = std::filesystem::temp_directory_path() / ("solvane-bench-floor-" + std::to_string(::getpid()));
    SimulationOptions options;
    options.workFolder = root / "calculo";
    options.binFolder = radiance.binFolder;
    options.libFolder = radiance.libFolder;
    options.processCount = 4;
    options.useEngineSettings = true;
    options.engine = ProfilePreset(QuickStudy);
    options.splitByEnclosure = !whole;
    if (directOnly)
        options.engine.ambientBounces = 0;

    static std::map<std::pair<int, bool>, SimulationResult> split;
    static double twoOffices = 0.0;
    for (auto _ : state) {
        const double cpu0 = OwnCpuSeconds();
        const auto t0 = Clock::now();
        SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["outside_radiance_s"] = OwnCpuSeconds() - cpu0;
        std::uint64_t points = 0;
        for (const CalculationPlane& p : scene.planes)
            points += GridPointCount(p.grid);
        state.counters["points"] = static_cast<double>(points);
        state.counters["luminaires"] = static_cast<double>(scene.luminaires.size());
        if (!whole) {
            if (offices == 2 && !directOnly)
                twoOffices = seconds;
            if (twoOffices > 0.0 && !directOnly)
                state.counters["ratio_to_2"] = seconds / twoOffices;
            split[{offices, directOnly}] = std::move(r);
        } else if (const auto it = split.find({offices, directOnly}); it != split.end()) {
            // Per point, and per zone's mean, where the sampling noise of reflected light averages out.
            double worst = 0.0, worstMean = 0.0;
            for (std::size_t z = 0; z < r.zones.size(); ++z) {
                for (std::size_t k = 0; k < r.zones[z].illuminance.size(); ++k) {
                    const double reference = r.zones[z].illuminance[k];
                    if (reference > 0.0)
                        worst = std::max(worst, std::abs(it->second.zones[z].illuminance[k] - reference) / reference);
                }
                const double mean = r.zones[z].statistics.mean;
                if (mean > 0.0)
                    worstMean = std::max(worstMean, std::abs(it->second.zones[z].statistics.mean - mean) / mean);
            }
            state.counters["max_difference_pct"] = 100.0 * worst;
            state.counters["max_mean_difference_pct"] = 100.0 * worstMean;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace

// {offices, whole floor, direct light only}: the enclosure runs first, so the whole-floor runs can be compared with
// them. Measured on a loaded 8-core machine (load 16-20; see the closing figures in the README).
BENCHMARK(BM_Floor)
    ->Args({2, 0, 0})
    ->Args({8, 0, 0})
    ->Args({32, 0, 0})
    ->Args({128, 0, 0})
    ->Args({8, 0, 1})
    ->Args({2, 1, 0})
    ->Args({8, 1, 0})
    ->Args({8, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_MAIN();
