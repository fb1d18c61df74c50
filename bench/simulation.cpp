// Our simulation run against the same Radiance commands typed by hand, for one and several rtrace processes (the bare
// run shares one ambient file through `rtrace -n K`). Reports the run's seconds and, as counters, the bare commands'
// seconds, the overhead ratio (ours / bare) and both parallel efficiencies.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "RadianceFolders.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/ReflectedLight.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/ToolInvocation.hpp"

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;
using Clock = std::chrono::steady_clock;

namespace {

Scene BenchScene() {
    const std::string text = Photometry::Testing::ReadWholeFile(Photometry::Testing::ExternalIesFolder() / "cu-3.ies");
    Photometry::IesPhotometry photometry;
    Photometry::ReadIesText(text, photometry);

    Scene scene;
    scene.materials = {{.name = "Piso", .r = 0.2, .g = 0.2, .b = 0.2},
                       {.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "Teto", .r = 0.7, .g = 0.7, .b = 0.7}};
    const double w = 12.0, d = 10.0, h = 3.0;
    scene.polygons = {
        {0, {{0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0}}, false},
        {2, {{0, 0, h}, {0, d, h}, {w, d, h}, {w, 0, h}}, false},
        {1, {{0, 0, 0}, {0, 0, h}, {w, 0, h}, {w, 0, 0}}, false},
        {1, {{w, 0, 0}, {w, 0, h}, {w, d, h}, {w, d, 0}}, false},
        {1, {{w, d, 0}, {w, d, h}, {0, d, h}, {0, d, 0}}, false},
        {1, {{0, d, 0}, {0, d, h}, {0, 0, h}, {0, 0, 0}}, false},
    };
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            Luminaire lum;
            lum.name = "lum_" + std::to_string(i * 4 + j);
            lum.photometry = photometry;
            lum.x = 1.2 + i * 2.4;
            lum.y = 1.25 + j * 2.5;
            lum.z = h - 0.01;
            // Two kinds of dimming, so that the conversion cache leaves two conversions.
            lum.dimming = (i + j) % 2 == 0 ? 1.0 : 0.8;
            scene.luminaires.push_back(lum);
        }
    }
    CalculationPlane plane;
    plane.name = "sala";
    plane.grid = CalculationGridFor({{{0, 0}, {w, 0}, {w, d}, {0, d}}, {}}, 0.0, GridOptions{.spacing = 0.2});
    scene.planes.push_back(plane);
    return scene;
}

// An L-shaped corridor, legs 2 m wide and 12 m long, lit at the end of one leg: light too uneven for one value beyond
// the last bounce, so its points are traced with more bounces.
Scene UnevenScene() {
    Scene scene = BenchScene();
    const double h = 3.0;
    const std::vector<Point2D> l{{0, 0}, {12, 0}, {12, 2}, {2, 2}, {2, 12}, {0, 12}};
    scene.polygons = {{0, {{0, 0, 0}, {12, 0, 0}, {12, 2, 0}, {0, 2, 0}}, false},
                      {0, {{0, 2, 0}, {2, 2, 0}, {2, 12, 0}, {0, 12, 0}}, false},
                      {2, {{0, 0, h}, {0, 2, h}, {12, 2, h}, {12, 0, h}}, false},
                      {2, {{0, 2, h}, {0, 12, h}, {2, 12, h}, {2, 2, h}}, false}};
    for (std::size_t k = 0; k < l.size(); ++k) {
        const Point2D a = l[k], b = l[(k + 1) % l.size()];
        scene.polygons.push_back({1, {{a.x, a.y, 0}, {a.x, a.y, h}, {b.x, b.y, h}, {b.x, b.y, 0}}, false});
    }
    scene.luminaires.resize(3);
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        scene.luminaires[i].x = 8.0 + 1.5 * static_cast<double>(i);
        scene.luminaires[i].y = 1.0;
        scene.luminaires[i].dimming = i == 1 ? 0.8 : 1.0;
    }
    scene.planes[0].name = "corredor";
    scene.planes[0].grid = CalculationGridFor({l, {}}, 0.0, GridOptions{.spacing = 0.2});
    return scene;
}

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

// The commands a user would type for this scene, with the files our run prepared (IES texts, scene, point slices).
// `rtraceArguments`: the points' rtrace arguments; empty for the run's own.
std::string ByHandScript(const Scene& scene, const SimulationOptions& options, const std::filesystem::path& folder,
                         const std::vector<std::string>& rtraceArguments = {}) {
    std::string s = "set -e\ncd " + Quoted(folder) + "\nexport RAYPATH=.:" + Quoted(options.libFolder) + "\n";
    std::vector<std::string> converted;
    std::string placed;
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        const std::string base = "lum" + std::to_string(i + 1);
        std::string source = base;
        if (std::filesystem::exists(folder / (base + ".ies")))
            s += Command(options.binFolder, "ies2rad", Radiance::Ies2radArguments(scene.luminaires[i], base)) + "\n";
        else
            source = "lum1"; // same photometry; dimming kinds alternate, lum2 holds the other
        if (!std::filesystem::exists(folder / (base + ".ies")) && scene.luminaires[i].dimming != 1.0)
            source = "lum2";
        s += Command(options.binFolder, "xform", Radiance::LuminaireSceneFiles(scene.luminaires[i], source + ".rad")) +
             " > " + base + "_placed.rad\n";
        placed += " " + base + "_placed.rad";
    }
    s += Command(options.binFolder, "oconv", {"materials.rad", "geometry.rad"}) + placed + " > scene.oct\n";
    // The points: one rtrace, with K processes sharing one ambient file (`rtrace -n K`) when K is 2 or more.
    const std::int32_t k = options.processCount;
    std::vector<std::string> args = rtraceArguments;
    if (args.empty()) {
        args = Radiance::RtraceOptions(options);
        args = WithOptionValue(args, "-ab", std::to_string(TracedBounces(args)));
    }
    if (k >= 2) {
        s += "rm -f *.amb\n";
        args.insert(args.end() - 1, {"-n", std::to_string(k)});
        if (!DirectLightOnly(args))
            args.insert(args.end() - 1, {"-af", "ambient.amb"});
    }
    s += Command(options.binFolder, "rtrace", args) + " < sensors.pts > illuminance.txt\n";
    return s;
}

// The Design profile's own arguments for the points: two bounces, rtrace's default direct sampling.
const std::vector<std::string> kDesignBefore{"-h",  "-I+",  "-dj",  "0",     "-lr",      "8",   "-ab",
                                             "2",   "-ad",  "1024", "-as",   "512",      "-ar", "256",
                                             "-aa", "0.15", "-lw",  "0.002", "scene.oct"};

struct BenchSetup {
    SimulationOptions options;
    std::filesystem::path root;
    std::filesystem::path script;
};

// One run of ours prepares the inputs the by-hand commands start from. False when it could not.
bool Prepare(benchmark::State& state, const Scene& scene, std::int32_t processes, std::int32_t bounces,
             const std::vector<std::string>& byHandArguments, BenchSetup& setup) {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    const Radiance::Installation radiance = Radiance::FindInstallation({});
    if (!radiance.complete) {
        state.SkipWithError("Radiance not found; run scripts/setup.sh");
        return false;
    }
    setup.root = Bench::Temporary() / ("solvane-bench-" + std::to_string(::getpid()));
    SimulationOptions& options = setup.options;
    options.workFolder = setup.root / "calculo";
    options.binFolder = radiance.binFolder;
    options.libFolder = radiance.libFolder;
    options.processCount = processes;
    options.useEngineSettings = true;
    options.engine = ProfilePreset(Design);
    options.engine.ambientBounces = bounces;

    const SimulationResult prepared = RunSimulation(scene, options, {}, {}, {});
    if (!prepared.ok) {
        state.SkipWithError(prepared.error.c_str());
        return false;
    }
    const auto manual = setup.root / "manual";
    std::filesystem::create_directories(manual);
    for (const auto& e : std::filesystem::directory_iterator(options.workFolder)) {
        const auto ext = e.path().extension();
        if (ext == ".ies" || ext == ".pts" || e.path().filename() == "materials.rad" ||
            e.path().filename() == "geometry.rad")
            std::filesystem::copy_file(e.path(), manual / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    setup.script = setup.root / "manual.sh";
    std::ofstream(setup.script) << ByHandScript(scene, options, manual, byHandArguments);
    return true;
}

void BM_RunAgainstBareRadiance(benchmark::State& state) {
    const Scene scene = BenchScene();
    BenchSetup setup;
    if (!Prepare(state, scene, static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)), {},
                 setup))
        return;
    const SimulationOptions& options = setup.options;
    const auto& root = setup.root;
    const auto& script = setup.script;

    double ours = 0.0, bare = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        t0 = Clock::now();
        const int rc = std::system(("sh " + Quoted(script) + " 2>/dev/null").c_str());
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
        const double n = static_cast<double>(state.iterations());
        state.counters["points"] = static_cast<double>(GridPointCount(scene.planes[0].grid));
        state.counters["luminaires"] = static_cast<double>(scene.luminaires.size());
        state.counters["bare_s"] = bare / n;
        state.counters["overhead_ratio"] = ours / bare;
        // Parallel efficiency against the one-process run of the same bounces (the arguments run in order).
        static double oneOurs[8] = {}, oneBare[8] = {};
        const auto bounces = static_cast<std::size_t>(state.range(1)) % 8;
        const double processes = static_cast<double>(options.processCount);
        if (options.processCount <= 1) {
            oneOurs[bounces] = ours / n;
            oneBare[bounces] = bare / n;
        } else if (oneOurs[bounces] > 0.0) {
            state.counters["efficiency"] = oneOurs[bounces] / (processes * ours / n);
            state.counters["bare_efficiency"] = oneBare[bounces] / (processes * bare / n);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace

// {processes, ambient bounces}. Goals: overhead_ratio at most 1.05 for 1, 4 and 8 processes; efficiency at 8
// processes at least bare_efficiency (bare `rtrace -n 8`). The run's pieces each take their own points (rtrace's own
// processes would wait for each other at every flushed ray), and contiguous points share more reflected light than
// rtrace's interleaved rays.
BENCHMARK(BM_RunAgainstBareRadiance)
    ->Args({1, 2})
    ->Args({4, 2})
    ->Args({8, 2})
    ->Args({1, 0})
    ->Args({4, 0})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(2);

// Our run of a scene against the by-hand rtrace of the given arguments: the counters `<name>_s` (the by-hand time)
// and `cost_ratio` (ours over it).
void CostAgainst(benchmark::State& state, const Scene& scene, const std::vector<std::string>& byHand,
                 const std::string& name) {
    BenchSetup setup;
    if (!Prepare(state, scene, static_cast<std::int32_t>(state.range(0)), 2, byHand, setup))
        return;
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const SimulationResult r = RunSimulation(scene, setup.options, {}, {}, {});
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        t0 = Clock::now();
        if (std::system(("sh " + Quoted(setup.script) + " 2>/dev/null").c_str()) != 0) {
            state.SkipWithError("the by-hand commands failed");
            break;
        }
        theirs += std::chrono::duration<double>(Clock::now() - t0).count();
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    if (theirs > 0.0) {
        state.counters["points"] = static_cast<double>(GridPointCount(scene.planes[0].grid));
        state.counters[name + "_s"] = theirs / static_cast<double>(state.iterations());
        state.counters["cost_ratio"] = ours / theirs;
    }
    std::error_code ec;
    std::filesystem::remove_all(setup.root, ec);
}

// The Design profile's cost against its arguments as the profile gives them (two bounces, rtrace's default direct
// sampling): our run traces to the profile's limit weight with no constant beyond the last bounce.
void BM_DesignAgainstBefore(benchmark::State& state) {
    CostAgainst(state, BenchScene(), kDesignBefore, "before");
}

BENCHMARK(BM_DesignAgainstBefore)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

// An uneven room's cost: our run against the by-hand rtrace of the Design profile's arguments (two bounces), on the
// L-shaped corridor lit at one end, where the light beyond the second bounce is anything but even.
void BM_UnevenAgainstDesign(benchmark::State& state) {
    CostAgainst(state, UnevenScene(), kDesignBefore, "design");
}

BENCHMARK(BM_UnevenAgainstDesign)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

// Each sample's plan calculation as a user runs it (Design profile, automatic processes, work planes, walls, ceiling
// and floor), against the same pieces of points traced by hand with the profile's own two bounces, in the same
// scenes, ambient files and rounds: the cost of the bounces the run adds and of the order it traces the points in.
// Goal: cost_ratio at most 1.5.
void BM_SampleAgainstTheProfilesBounces(benchmark::State& state) {
    std::filesystem::path root;
    const Radiance::Installation radiance = Bench::RadianceInTemporaryRoot("solvane-bench-sample", root);
    if (!radiance.complete) {
        state.SkipWithError("Radiance not found; run scripts/setup.sh");
        return;
    }
    const std::filesystem::path file = std::string(SOLVANE_SOURCE_DIR "/samples/") +
                                       (state.range(0) == 0 ? "projeto-luminotecnico.json" : "escritorio-exemplo.json");
    const auto work = root / ("solvane-" + std::to_string(::geteuid())) / "Solvane" / "calculo";
    double ours = 0.0, profiles = 0.0;
    for (auto _ : state) {
        Host::Fixture::ResetHost();
        Host::Project project;
        std::string error;
        if (!Host::ProjectFile::Read(file, project, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        Host::Session& session = Host::TheSession();
        session.project = std::move(project);
        session.projectFile = file;
        const EngineSettings engine = ProfilePreset(Design);
        Commands::SaveEngineSettings(engine);
        RememberedCalculationSettings() = CalculationSettings{};
        Host::Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false},
            {"item": 14, "check": true}, {"item": 16, "check": false}, {"item": 17, "check": false}, {"press": 34}]}]})",
                                  error);
        auto t0 = Clock::now();
        Commands::CalculateLighting();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const Simulation::LastRun run = Commands::LoadLastRun();
        if (!run.valid) {
            state.SkipWithError("the calculation did not run to its end");
            break;
        }

        // The run's pieces in its order: "enclosure_<group>_<n>.pts" in a group's scene, or "sensors_<n>.pts" in the
        // whole scene; as many at a time as the run took processes.
        std::map<int, std::pair<std::string, std::string>> pieces; // n -> file, group
        const std::regex piece(R"((enclosure_(\d+)|sensors)_(\d+)\.pts)");
        for (const auto& e : std::filesystem::directory_iterator(work)) {
            std::smatch m;
            const std::string name = e.path().filename().string();
            if (std::regex_match(name, m, piece))
                pieces[std::stoi(m[3])] = {name, m[2].matched ? "enclosure_" + m[2].str() : std::string()};
        }
        const std::int32_t processes =
            AutomaticProcessCount(static_cast<std::uint64_t>(run.points),
                                  static_cast<std::int32_t>(std::thread::hardware_concurrency()), RelativeCost(engine));
        std::vector<std::string> args = EngineRtraceArguments(engine, "scene.oct", 0);
        std::string script =
            "set -e\ncd " + Quoted(work) + "\nexport RAYPATH=.:" + Quoted(radiance.libFolder) + "\nrm -f *.amb\n";
        int inRound = 0;
        for (const auto& [n, p] : pieces) {
            std::vector<std::string> a = args;
            a.back() = p.second.empty() ? "scene.oct" : p.second + ".oct";
            a = WithAmbientFile(a, p.second.empty() ? "ambient.amb" : p.second + ".amb");
            script += Command(radiance.binFolder, "rtrace", a) + " < " + p.first + " > bare_" + std::to_string(n) +
                      ".txt &\n";
            if (++inRound == processes) {
                script += "wait\n";
                inRound = 0;
            }
        }
        script += "wait\n";
        std::ofstream(root / "profile.sh") << script;
        t0 = Clock::now();
        if (pieces.empty() || std::system(("sh " + Quoted(root / "profile.sh") + " 2>/dev/null").c_str()) != 0) {
            state.SkipWithError("the by-hand commands failed");
            break;
        }
        profiles += std::chrono::duration<double>(Clock::now() - t0).count();
        ours += seconds;
        state.SetIterationTime(seconds);
        state.counters["points"] = run.points;
    }
    if (profiles > 0.0) {
        state.counters["profile_bounces_s"] = profiles / static_cast<double>(state.iterations());
        state.counters["cost_ratio"] = ours / profiles;
    }
    Host::Fixture::ResetHost();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// {sample}: 0 the calculable sample, 1 the floor with every element.
BENCHMARK(BM_SampleAgainstTheProfilesBounces)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
