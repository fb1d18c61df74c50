// Opening a project with many attributes or many drawing databases: the time per entry must stay flat as the
// project grows (linear reading). Reports the time of one opening and, as a counter, the seconds per entry.
// Memory: opening and saving a large project in a child process, whose peak resident memory above what it had
// before reading, per byte of the file, is reported as a counter.
//
// `bench_project --write-project elements|attributes|databases|strings|numbers MB FILE` writes such a project and
// exits, for measuring the program itself (`/usr/bin/time -v solvane run FILE ...`).

#include "ResidentMemory.hpp"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/LargeProject.hpp"

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"

namespace {

std::string Guid(std::int64_t n) {
    char text[48];
    std::snprintf(text, sizeof text, "%08llX-0000-4000-8000-%012llX", static_cast<unsigned long long>(n & 0xFFFFFFFF),
                  static_cast<unsigned long long>(n));
    return text;
}

// A project of `count` layers (attributes) or `count` section databases, nothing else.
std::string ProjectText(std::int64_t count, bool databases) {
    std::string text = "{\"formato\": \"solvane-projeto\", \"versao\": 1, ";
    text += databases ? "\"databases\": [" : "\"attributes\": [";
    for (std::int64_t i = 1; i <= count; ++i) {
        if (i > 1)
            text += ", ";
        if (databases)
            text += "{\"id\": " + std::to_string(i) + ", \"type\": 2, \"guid\": \"" + Guid(i) + "\", \"name\": \"C" +
                    std::to_string(i) + "\"}";
        else
            text +=
                "{\"type\": 1, \"index\": " + std::to_string(i) + ", \"name\": \"Camada " + std::to_string(i) + "\"}";
    }
    return text + "]}";
}

void OpenProject(benchmark::State& state, bool databases) {
    const std::int64_t count = state.range(0);
    const auto file =
        std::filesystem::temp_directory_path() / ("solvane-bench-project-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << ProjectText(count, databases);
    for (auto _ : state) {
        Host::Project project;
        std::string error;
        if (!Host::ProjectFile::Read(file, project, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(project);
    }
    // Seconds per entry (shown in us when scaled by the reader): flat from 5 000 to 50 000 entries means linear.
    state.counters["s_per_entry"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove(file);
}

void Attributes(benchmark::State& state) {
    OpenProject(state, false);
}
void Databases(benchmark::State& state) {
    OpenProject(state, true);
}

using Bench::ResidentMemory;

std::filesystem::path SampleProject() {
    return std::filesystem::path(SOLVANE_SOURCE_DIR) / "samples" / "projeto-luminotecnico.json";
}

// Opens and saves the project in a child, so that each case starts from a fresh peak; reports the peak above the
// child's memory before reading, per byte of the file, after opening and after saving.
void OpenAndSaveMemory(benchmark::State& state, TestSupport::LargeProjectKind kind) {
    const std::uint64_t bytes = std::uint64_t(state.range(0)) << 20;
    const auto folder = std::filesystem::temp_directory_path();
    const auto file = folder / ("solvane-bench-large-" + std::to_string(::getpid()) + ".json");
    const auto saved = folder / ("solvane-bench-large-" + std::to_string(::getpid()) + "-saved.json");
    if (!TestSupport::WriteLargeProject(file, kind, bytes, SampleProject())) {
        state.SkipWithError("the sample project cannot be read");
        return;
    }
    const double fileBytes = double(std::filesystem::file_size(file));
    double opened = 0, savedPeak = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            std::uint64_t before = 0, peak = 0, ignored = 0, afterOpen = 0, afterSave = 0;
            ResidentMemory(before, peak);
            Host::Project project;
            std::string error;
            bool ok = Host::ProjectFile::Read(file, project, error);
            ResidentMemory(ignored, afterOpen);
            ok = ok && Host::ProjectFile::Save(project, saved, error);
            ResidentMemory(ignored, afterSave);
            const std::uint64_t report[3] = {ok ? 1u : 0u, afterOpen - before, afterSave - before};
            (void)!::write(pipe[1], report, sizeof report);
            ::_exit(0);
        }
        ::close(pipe[1]);
        std::uint64_t report[3] = {0, 0, 0};
        const bool read = ::read(pipe[0], report, sizeof report) == ssize_t(sizeof report);
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        if (!read || report[0] != 1) {
            state.SkipWithError("the large project did not open and save");
            break;
        }
        opened = double(report[1]) / fileBytes;
        savedPeak = double(report[2]) / fileBytes;
    }
    state.counters["file_MB"] = fileBytes / double(1 << 20);
    state.counters["peak_per_byte_open"] = opened;
    state.counters["peak_per_byte_open_save"] = savedPeak;
    std::filesystem::remove(file);
    std::filesystem::remove(saved);
}

void MemoryElements(benchmark::State& state) {
    OpenAndSaveMemory(state, TestSupport::LargeProjectKind::Elements);
}
void MemoryAttributes(benchmark::State& state) {
    OpenAndSaveMemory(state, TestSupport::LargeProjectKind::Attributes);
}
void MemoryDatabases(benchmark::State& state) {
    OpenAndSaveMemory(state, TestSupport::LargeProjectKind::Databases);
}
void MemoryStrings(benchmark::State& state) {
    OpenAndSaveMemory(state, TestSupport::LargeProjectKind::Strings);
}
void MemoryNumbers(benchmark::State& state) {
    OpenAndSaveMemory(state, TestSupport::LargeProjectKind::Numbers);
}

} // namespace

BENCHMARK(Attributes)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(Databases)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
// Argument: the file size in MB.
BENCHMARK(MemoryElements)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryAttributes)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryDatabases)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryStrings)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryNumbers)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--write-project") {
        const std::string kind = argv[2];
        const auto which = kind == "attributes"  ? TestSupport::LargeProjectKind::Attributes
                           : kind == "databases" ? TestSupport::LargeProjectKind::Databases
                           : kind == "strings"   ? TestSupport::LargeProjectKind::Strings
                           : kind == "numbers"   ? TestSupport::LargeProjectKind::Numbers
                                                 : TestSupport::LargeProjectKind::Elements;
        const std::uint64_t bytes = std::stoull(argv[3]) << 20;
        return TestSupport::WriteLargeProject(argv[4], which, bytes, SampleProject()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
