// Opening a project with many attributes or many drawing databases: the time per entry must stay flat as the
// project grows (linear reading). Reports the time of one opening and, as a counter, the seconds per entry.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"

namespace {

std::string Guid(std::int64_t n) {
    char text[40];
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

} // namespace

BENCHMARK(Attributes)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(Databases)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
