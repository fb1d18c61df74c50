// The whole plan calculation command, as `solvane run` does it (read the project file, calculate with every
// dialog's defaults, save), on the calculable sample and on the same sample with its office's ceiling slab drawn
// with N vertices (the same rectangle zig-zagging 1 cm over the walls: tests/Support/ManyVertexSlab.hpp), once more
// with an opening in that slab; quick profile, 4 processes. The plain sample runs first: the others report their best
// time of three against its best (goal: 300 000 vertices within 3 x). The time outside Radiance is this process's
// own CPU time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Support/ManyVertexSlab.hpp"

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/HostFixture.hpp"

using namespace Kandelor;
using Clock = std::chrono::steady_clock;

namespace {

double OwnCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ManyVertexSlab(benchmark::State& state) {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("solvane-bench-slab-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("TMPDIR", root.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    if (!Radiance::FindInstallation({}).complete) {
        state.SkipWithError("Radiance not found; run scripts/setup.sh");
        return;
    }
    const int vertices = static_cast<int>(state.range(0));
    const bool opening = state.range(1) != 0;
    const std::filesystem::path file =
        root / ("laje-" + std::to_string(vertices) + (opening ? "-abertura" : "") + ".json");
    std::string error;
    if (!TestSupport::WriteManyVertexSlabProject(vertices, file, error, opening)) {
        state.SkipWithError(error.c_str());
        return;
    }
    static double plain = 0.0;
    double best = 0.0;
    for (auto _ : state) {
        Host::Fixture::ResetHost();
        Simulation::EngineSettings engine = Simulation::ProfilePreset(Simulation::QuickStudy);
        engine.processes = 4;
        Commands::SaveEngineSettings(engine);
        RememberedCalculationSettings() = CalculationSettings{};

        const double cpu0 = OwnCpuSeconds();
        const auto t0 = Clock::now();
        Host::Project project;
        if (!Host::ProjectFile::Read(file, project, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        Host::Session& session = Host::TheSession();
        session.project = std::move(project);
        session.projectFile = file;
        const double readSeconds = Since(t0);
        Commands::CalculateLighting();
        if (!Host::ProjectFile::Save(session.project, file, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const double total = Since(t0);
        const double outside = OwnCpuSeconds() - cpu0;
        const Simulation::LastRun run = Commands::LoadLastRun();
        if (!run.valid || run.points <= 0) {
            state.SkipWithError("the calculation did not run to its end");
            break;
        }
        state.SetIterationTime(total);
        state.counters["points"] = run.points;
        state.counters["read_s"] = readSeconds;
        state.counters["simulation_s"] = run.seconds;
        state.counters["outside_radiance_s"] = outside;
        best = best > 0.0 ? std::min(best, total) : total;
        state.counters["best_s"] = best;
        if (vertices == 0 && !opening)
            plain = best;
        if (plain > 0.0)
            state.counters["ratio_to_plain"] = best / plain;
    }
    Host::Fixture::ResetHost();
}

} // namespace

// {vertices, opening}: the opening, a hole of 0.6 m in the slab's middle, is joined to its outline by a bridge.
BENCHMARK(BM_ManyVertexSlab)
    ->Args({0, 0})
    ->Args({3'000, 0})
    ->Args({30'000, 0})
    ->Args({300'000, 0})
    ->Args({300'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (const char* tmp = std::getenv("TMPDIR");
        tmp && std::string(tmp).find("solvane-bench-slab-") != std::string::npos)
        std::filesystem::remove_all(tmp, ec);
    return 0;
}
