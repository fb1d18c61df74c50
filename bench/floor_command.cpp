// The whole plan calculation command, as `solvane run` does it (read the project file, calculate, save it), on
// generated floors of N offices in a row (along x, or along y when turned): walls, a floor and a ceiling slab, a Zone,
// 5 of the calculable sample's downlights, a window in the front wall and an outside door in the back wall each, as
// floors have them; quick profile, 4 processes, every dialog answered with its defaults. The time outside Radiance is
// this process's own CPU time (the add-on and the host run on one thread; the rtrace children are other processes);
// against the 2-office floor it gives the ratio of that time and of the whole time (goal: linear in the points, 128
// offices, observers included, in at most 64 x the 2-office time). Peak resident memory is this process's only,
// measured per run. The working folder's peak is the most its files took on disk (their allocated blocks, as a tmpfs
// counts them) in samples every 20 ms while the command ran, the folder emptied before each run; what is left in it is
// what the command leaves there until the next calculation clears it.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "ResidentMemory.hpp"
#include "Simulation/RadianceInstallation.hpp"

#include "api/GSGuid.hpp"
#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/HostFixture.hpp"

using namespace Kandelor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kWidth = 4.5, kDepth = 5.0, kWall = 0.2, kPitch = kWidth + kWall;

// The floor is generated along x and turned a quarter counter-clockwise when `turned` (offices in a row along y).
struct Turn {
    bool turned = false;
    std::array<double, 2> operator()(double x, double y) const {
        return turned ? std::array<double, 2>{-y, x} : std::array<double, 2>{x, y};
    }
};

Host::Value Polygon(const Turn& turn, double x0, double y0, double x1, double y1) {
    Host::Value coords = Host::Value::MakeArray();
    const double p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (const auto& xy : p) {
        const auto [x, y] = turn(xy[0], xy[1]);
        Host::Value point = Host::Value::MakeArray();
        point.Push(x);
        point.Push(y);
        coords.Push(std::move(point));
    }
    Host::Value pends = Host::Value::MakeArray();
    pends.Push(std::int64_t(0));
    pends.Push(std::int64_t(5));
    Host::Value polygon = Host::Value::MakeObject();
    polygon["coords"] = std::move(coords);
    polygon["pends"] = std::move(pends);
    Host::Value memo = Host::Value::MakeObject();
    memo["polygon"] = std::move(polygon);
    return memo;
}

// The sample's attributes, storey and library with a floor of its own: the first wall, floor slab, ceiling slab,
// Zone and switched-on downlight of the sample are the templates of every office's elements.
bool WriteFloor(int offices, bool wholeFloor, const Turn& turn, const std::filesystem::path& file, std::string& error) {
    const std::filesystem::path sample = SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json";
    Host::Project project;
    if (!Host::ProjectFile::Read(sample, project, error))
        return false;
    const Host::ElementRecord *wall = nullptr, *floorSlab = nullptr, *ceiling = nullptr, *zone = nullptr,
                              *lamp = nullptr, *door = nullptr;
    for (const auto& [guid, e] : project.model.elements) {
        if (e.database != 0)
            continue;
        const API_ElemTypeID type = e.head.typeID;
        if (type == API_WallID && !wall)
            wall = &e;
        else if (type == API_SlabID && e.fields["offset"].AsNumber() < 0.0 && !floorSlab)
            floorSlab = &e;
        else if (type == API_SlabID && e.fields["offset"].AsNumber() > 0.0 && !ceiling)
            ceiling = &e;
        else if (type == API_ZoneID && !zone)
            zone = &e;
        else if (type == API_LampID && !lamp)
            lamp = &e;
        else if (type == API_DoorID && !door)
            door = &e;
    }
    if (!wall || !floorSlab || !ceiling || !zone || !lamp || !door) {
        error = "the sample lacks a template element";
        return false;
    }
    Host::UndoableState model;
    model.attributes = project.model.attributes;
    model.highestAttributeIndex = project.model.highestAttributeIndex;
    model.areas = project.model.areas;
    auto add = [&model](const Host::ElementRecord& from, auto&& change) {
        Host::ElementRecord e = from;
        e.head.guid = GS::NewGuid();
        e.serial = model.nextSerial++;
        change(e);
        const API_Guid guid = e.head.guid;
        model.elements.emplace(guid, std::move(e));
        return guid;
    };
    auto wallFrom = [&](double bx, double by, double ex, double ey) {
        return add(*wall, [&](Host::ElementRecord& e) {
            const auto [bx1, by1] = turn(bx, by);
            const auto [ex1, ey1] = turn(ex, ey);
            e.fields["begX"] = bx1;
            e.fields["begY"] = by1;
            e.fields["endX"] = ex1;
            e.fields["endY"] = ey1;
        });
    };
    // An opening in a wall, `along` metres from the wall's start: the sample's door, or a window made from it.
    auto opening = [&](const API_Guid& in, double along, bool window) {
        add(*door, [&](Host::ElementRecord& e) {
            e.fields["wall"] = in.ToString();
            e.fields["position"] = along;
            if (window) {
                e.head.typeID = API_WindowID;
                e.fields["sill"] = 1.0;
                e.fields["height"] = 1.2;
                e.fields["width"] = 1.5;
            }
        });
    };
    const double outerY = kDepth + 2 * kWall, end = offices * kPitch;
    API_Guid front{}, back{};
    if (wholeFloor) {
        front = wallFrom(0.0, kWall / 2, end + kWall, kWall / 2);
        back = wallFrom(end + kWall, outerY - kWall / 2, 0.0, outerY - kWall / 2);
        for (const Host::ElementRecord* slab : {floorSlab, ceiling})
            add(*slab, [&](Host::ElementRecord& e) { e.memo = Polygon(turn, 0.0, 0.0, end + kWall, outerY); });
    }
    for (int o = 0; o < offices; ++o) {
        const double x = o * kPitch, x0 = x + kWall, y0 = kWall;
        wallFrom(x + kWall / 2, 0.0, x + kWall / 2, outerY);
        const double middle = x0 + kWidth / 2;
        if (!wholeFloor) {
            front = wallFrom(x, kWall / 2, x + kPitch, kWall / 2);
            back = wallFrom(x + kPitch, outerY - kWall / 2, x, outerY - kWall / 2);
            opening(front, middle - x, true);
            opening(back, x + kPitch - (middle + 1.0), false);
        } else {
            opening(front, middle, true);
            opening(back, end + kWall - (middle + 1.0), false);
        }
        if (!wholeFloor) {
            for (const Host::ElementRecord* slab : {floorSlab, ceiling})
                add(*slab, [&](Host::ElementRecord& e) { e.memo = Polygon(turn, x, 0.0, x + kPitch, outerY); });
        }
        add(*zone, [&](Host::ElementRecord& e) {
            e.fields["name"] = "Escritório " + std::to_string(o + 1);
            e.fields["number"] = std::to_string(o + 1);
            e.memo = Polygon(turn, x0, y0, x0 + kWidth, y0 + kDepth);
        });
        const double spots[5][2] = {{1.1, 1.25}, {3.4, 1.25}, {2.25, 2.5}, {1.1, 3.75}, {3.4, 3.75}};
        for (const auto& s : spots)
            add(*lamp, [&](Host::ElementRecord& e) {
                const auto [lx, ly] = turn(x0 + s[0], y0 + s[1]);
                e.fields["x"] = lx;
                e.fields["y"] = ly;
            });
    }
    wallFrom(end + kWall / 2, 0.0, end + kWall / 2, outerY);
    project.model = std::move(model);
    project.databases.clear();
    project.views.clear();
    project.selection.clear();
    if (!Host::ProjectFile::Save(project, file, error))
        return false;
    // The downlights' parts live in the embedded library beside the project.
    const auto library = [](const std::filesystem::path& p) {
        return p.parent_path() / (p.stem().string() + " - Biblioteca Inserida");
    };
    std::error_code ec;
    std::filesystem::remove_all(library(file), ec);
    std::filesystem::copy(library(sample), library(file), std::filesystem::copy_options::recursive, ec);
    if (ec)
        error = "the embedded library could not be copied: " + ec.message();
    return !ec;
}

double OwnCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// CPU time of the ended child processes (the Radiance programs), which a loaded machine does not stretch as it
// stretches the wall-clock time.
double ChildrenCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Bytes the files of a folder take on disk (allocated blocks), its subfolders included; files that vanish while it is
// read count nothing.
std::uint64_t FolderBytes(const std::filesystem::path& folder) {
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

// The largest size a folder reaches while it is watched, sampled on a thread of its own. Its walks of a floor's
// thousands of files cost this process CPU time the command does not spend: `SamplerCpuSeconds` is taken off.
class FolderPeak {
public:
    explicit FolderPeak(std::filesystem::path folder)
        : folder_(std::move(folder)), thread_([this] {
              while (!stop_.load()) {
                  peak_ = std::max(peak_.load(), FolderBytes(folder_));
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              timespec t{};
              ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
              cpu_ = double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
          }) {}
    ~FolderPeak() { Stop(); }
    std::uint64_t Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return std::max(peak_.load(), FolderBytes(folder_));
    }
    double SamplerCpuSeconds() const { return cpu_; }

private:
    std::filesystem::path folder_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> peak_{0};
    double cpu_ = 0.0; // written by the thread before it ends, read after the join
    std::thread thread_;
};

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_FloorCommand(benchmark::State& state) {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("solvane-bench-command-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("TMPDIR", root.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    if (!Radiance::FindInstallation({}).complete) {
        state.SkipWithError("Radiance not found; run scripts/setup.sh");
        return;
    }
    const int offices = static_cast<int>(state.range(0));
    const bool wholeFloor = state.range(1) != 0;
    const Turn turn{state.range(2) != 0};
    const int variant = (wholeFloor ? 1 : 0) + (turn.turned ? 2 : 0);
    const std::filesystem::path file = root / ("pavimento-" + std::to_string(offices) + ".json");
    std::string error;
    if (!WriteFloor(offices, wholeFloor, turn, file, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    static double twoOffices[4] = {}, twoOfficesTotal[4] = {}, twoOfficesCpu[4] = {};
    for (auto _ : state) {
        Host::Fixture::ResetHost();
        Simulation::EngineSettings engine = Simulation::ProfilePreset(Simulation::QuickStudy);
        engine.processes = 4;
        Commands::SaveEngineSettings(engine);
        RememberedCalculationSettings() = CalculationSettings{};
        std::ofstream("/proc/self/clear_refs") << "5"; // peak resident memory from here

        const double cpu0 = OwnCpuSeconds(), children0 = ChildrenCpuSeconds();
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
        // The calculation's working folder, emptied so that its peak is this run's alone.
        const std::filesystem::path work = root / ("solvane-" + std::to_string(::geteuid())) / "Solvane" / "calculo";
        std::error_code ec;
        for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
            std::filesystem::remove_all(it->path(), ec);
        FolderPeak workPeak(work);
        const auto t1 = Clock::now();
        Commands::CalculateLighting();
        const double commandSeconds = Since(t1);
        const std::uint64_t workBytes = workPeak.Stop();
        // What the calculation leaves in its folder until the next one clears it.
        const std::uint64_t leftBytes = FolderBytes(work);
        std::size_t leftFiles = 0;
        for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
            ++leftFiles;
        const auto t2 = Clock::now();
        if (!Host::ProjectFile::Save(session.project, file, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const double saveSeconds = Since(t2);
        const double total = Since(t0);
        const double outside = OwnCpuSeconds() - cpu0 - workPeak.SamplerCpuSeconds();
        const double cpu = outside + ChildrenCpuSeconds() - children0;
        std::uint64_t rss = 0, peak = 0;
        Bench::ResidentMemory(rss, peak);

        const Simulation::LastRun run = Commands::LoadLastRun();
        if (!run.valid || run.points <= 0) {
            state.SkipWithError("the calculation did not run to its end");
            break;
        }
        state.SetIterationTime(total);
        state.counters["points"] = run.points;
        state.counters["luminaires"] = 5.0 * offices;
        state.counters["elements"] = static_cast<double>(session.project.model.elements.size());
        state.counters["read_s"] = readSeconds;
        state.counters["command_s"] = commandSeconds;
        state.counters["save_s"] = saveSeconds;
        state.counters["simulation_s"] = run.seconds;
        state.counters["in_radiance_s"] = total - outside;
        state.counters["outside_radiance_s"] = outside;
        state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
        state.counters["sampler_cpu_s"] = workPeak.SamplerCpuSeconds();
        state.counters["work_peak_MB"] = static_cast<double>(workBytes) / (1024.0 * 1024.0);
        state.counters["work_peak_B_per_point"] = static_cast<double>(workBytes) / static_cast<double>(run.points);
        state.counters["work_left_MB"] = static_cast<double>(leftBytes) / (1024.0 * 1024.0);
        state.counters["work_left_files"] = static_cast<double>(leftFiles);
        if (offices == 2) {
            twoOffices[variant] = outside;
            twoOfficesTotal[variant] = total;
            twoOfficesCpu[variant] = cpu;
        }
        if (twoOffices[variant] > 0.0)
            state.counters["outside_ratio_to_2"] = outside / twoOffices[variant];
        if (twoOfficesTotal[variant] > 0.0)
            state.counters["ratio_to_2"] = total / twoOfficesTotal[variant];
        state.counters["cpu_s"] = cpu;
        if (twoOfficesCpu[variant] > 0.0)
            state.counters["cpu_ratio_to_2"] = cpu / twoOfficesCpu[variant];
    }
    Host::Fixture::ResetHost();
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

} // namespace

// {offices, whole floor, turned}: each office with its own walls and slabs, or the long walls and the slabs of the
// whole floor shared by every office (the partitions are the offices' own either way); the row along x, or along y.
BENCHMARK(BM_FloorCommand)
    ->ArgsProduct({{2, 8, 32, 128}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (const char* tmp = std::getenv("TMPDIR");
        tmp && std::string(tmp).find("solvane-bench-command-") != std::string::npos)
        std::filesystem::remove_all(tmp, ec);
    return 0;
}
