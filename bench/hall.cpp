// Cost per calculated point in Radiance (the rtrace children's CPU time over the points) of one open hall with
// many luminaires against a floor of offices with 5 each, at the same grid spacing, quick profile, 4 processes.
// Every point of a hall weighs every luminaire; the figures as measured are the baseline a change is held to.
// Arguments: {kind, length (m), depth (m)}: kind 0 a floor of offices (length / 4.65 of them), 1 a hall with a
// downlight every 2.5 m both ways (a 60 x 40 m hall has 384). The offices run first, so each hall is given its
// ratio to them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

constexpr double kSpacing = 0.25, kPitch = 2.5;

double ChildrenCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_CostPerPoint(benchmark::State& state) {
    const bool hall = state.range(0) != 0;
    const double length = static_cast<double>(state.range(1)), depth = static_cast<double>(state.range(2));
    const int offices = std::max(1, static_cast<int>(length / (Bench::kOfficeWidth + Bench::kWall)));
    const Scene scene = hall ? Bench::Hall(length, depth, kPitch, kSpacing) : Bench::Offices(offices, kSpacing);
    const auto root = std::filesystem::temp_directory_path() / ("solvane-bench-hall-" + std::to_string(::getpid()));
    std::optional<SimulationOptions> quick = Bench::QuickStudyOptions(state, root);
    if (!quick)
        return;
    SimulationOptions& options = *quick;

    static double officesCostPerPoint = 0.0;
    for (auto _ : state) {
        const double cpu0 = ChildrenCpuSeconds();
        const auto t0 = Clock::now();
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
        std::uint64_t points = 0;
        for (const CalculationPlane& p : scene.planes)
            points += GridPointCount(p.grid);
        const double perPoint = (ChildrenCpuSeconds() - cpu0) / static_cast<double>(points);
        state.counters["points"] = static_cast<double>(points);
        state.counters["luminaires"] = static_cast<double>(scene.luminaires.size());
        state.counters["radiance_cpu_ms_per_point"] = 1000.0 * perPoint;
        if (!hall)
            officesCostPerPoint = perPoint;
        else if (officesCostPerPoint > 0.0)
            state.counters["ratio_to_offices"] = perPoint / officesCostPerPoint;
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace

// A reduced hall (30 x 20 m, 96 luminaires) first, then the 60 x 40 m hall of 384 luminaires.
BENCHMARK(BM_CostPerPoint)
    ->Args({0, 149, 5})
    ->Args({1, 30, 20})
    ->Args({1, 60, 40})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_MAIN();
