// The plan calculation command on the calculable sample against the same Radiance commands typed by hand on the
// scene it wrote. Reports the command's seconds and, as counters, the bare commands' seconds and the overhead
// ratio (command / bare): reading the project, the dialogs, the analysis and the drawing are the overhead.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "RadianceFolders.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/ReflectedLight.hpp"
#include "Simulation/ToolInvocation.hpp"

#include "dg/ScriptedUser.hpp"
#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

using namespace Kandelor;
using Clock = std::chrono::steady_clock;

namespace {

std::string Quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

std::string Command(const std::filesystem::path& bin, const std::string& program,
                    const std::vector<std::string>& args) {
    std::string line = Quoted(bin / program);
    for (const std::string& a : args)
        line += " " + a;
    return line;
}

// What a user would type for the scene the command wrote: the conversions it made, the octree, and one rtrace of
// every point in `processes` processes sharing one ambient file, with the bounces the run traces.
std::string ByHandScript(const std::vector<Simulation::Luminaire>& luminaires, const Simulation::SimulationOptions& o,
                         const std::filesystem::path& folder, int processes) {
    std::string s = "set -e\ncd " + Quoted(folder) + "\nexport RAYPATH=.:" + Quoted(o.libFolder) + "\n";
    std::string placed, last = "lum1";
    for (std::size_t i = 0; i < luminaires.size(); ++i) {
        const std::string base = "lum" + std::to_string(i + 1);
        if (std::filesystem::exists(folder / (base + ".ies"))) {
            s += Command(o.binFolder, "ies2rad", Radiance::Ies2radArguments(luminaires[i], base)) + "\n";
            last = base;
        }
        s += Command(o.binFolder, "xform", Radiance::LuminaireSceneFiles(luminaires[i], last + ".rad")) + " > " + base +
             "_placed.rad\n";
        placed += " " + base + "_placed.rad";
    }
    s += Command(o.binFolder, "oconv", {"materials.rad", "geometry.rad"}) + placed + " > scene.oct\n";
    s += "rm -f *.amb\n";
    std::vector<std::string> args = Radiance::RtraceOptions(o);
    args = Simulation::WithOptionValue(args, "-ab", std::to_string(Simulation::TracedBounces(args)));
    args.insert(args.end() - 1, {"-n", std::to_string(processes), "-af", "ambient.amb"});
    return s + Command(o.binFolder, "rtrace", args) + " < sensors.pts > illuminance_bare.txt\n";
}

void BM_PlanCalculationAgainstBareRadiance(benchmark::State& state) {
    std::filesystem::path root;
    const Radiance::Installation radiance = Bench::RadianceInTemporaryRoot("solvane-bench-plan", root);
    if (!radiance.complete) {
        state.SkipWithError("Radiance not found; run scripts/setup.sh");
        return;
    }
    const int processes = static_cast<int>(state.range(0));
    double ours = 0.0, bare = 0.0;
    for (auto _ : state) {
        Host::Fixture::ResetHost();
        Host::Project project;
        std::string error;
        if (!Host::ProjectFile::Read(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", project, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        Host::TheSession().project = std::move(project);
        Simulation::EngineSettings engine = Simulation::ProfilePreset(Simulation::Design);
        engine.processes = processes;
        Commands::SaveEngineSettings(engine);
        RememberedCalculationSettings() = CalculationSettings{};
        // The work planes and the room surfaces; no activities dialog, no review, no observers.
        Host::Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false},
            {"item": 16, "check": false}, {"item": 17, "check": false}, {"press": 34}]}]})",
                                  error);
        auto t0 = Clock::now();
        Commands::CalculateLighting();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

        std::set<API_Guid> guids;
        std::vector<std::string> log;
        const std::vector<Simulation::Luminaire> luminaires = Archicad::CollectLuminaires({0}, guids, log);
        const auto work = root / ("solvane-" + std::to_string(::geteuid())) / "Solvane" / "calculo";
        const auto manual = root / "manual";
        std::filesystem::remove_all(manual);
        std::filesystem::create_directories(manual);
        for (const auto& e : std::filesystem::directory_iterator(work)) {
            const auto ext = e.path().extension();
            if (ext == ".ies" || ext == ".pts" || e.path().filename() == "materials.rad" ||
                e.path().filename() == "geometry.rad")
                std::filesystem::copy_file(e.path(), manual / e.path().filename());
        }
        Simulation::SimulationOptions options;
        options.binFolder = radiance.binFolder;
        options.libFolder = radiance.libFolder;
        options.useEngineSettings = true;
        options.engine = engine;
        std::ofstream(root / "manual.sh") << ByHandScript(luminaires, options, manual, processes);
        t0 = Clock::now();
        const int rc = std::system(("sh " + Quoted(root / "manual.sh") + " 2>/dev/null").c_str());
        const double bareSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (rc != 0) {
            state.SkipWithError("the by-hand commands failed");
            break;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        bare += bareSeconds;
    }
    if (bare > 0.0) {
        state.counters["bare_s"] = bare / static_cast<double>(state.iterations());
        state.counters["overhead_ratio"] = ours / bare;
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace

BENCHMARK(BM_PlanCalculationAgainstBareRadiance)->Arg(8)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

BENCHMARK_MAIN();
