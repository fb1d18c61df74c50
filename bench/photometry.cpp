// Reading and flux computation over the external IES files: files per second and flux computations per second.

#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Kandelor::Photometry;
using Testing::ExternalIesFiles;
using Testing::ReadWholeFile;

namespace {

const std::vector<std::string>& ExternalTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (const auto& path : ExternalIesFiles())
            out.push_back(ReadWholeFile(path));
        return out;
    }();
    return texts;
}

std::vector<IesPhotometry> ReadAll() {
    std::vector<IesPhotometry> records;
    for (const std::string& text : ExternalTexts()) {
        IesPhotometry p;
        if (ReadIesText(text, p).ok)
            records.push_back(std::move(p));
    }
    return records;
}

void BM_ReadFiles(benchmark::State& state) {
    const auto& texts = ExternalTexts();
    if (texts.empty()) {
        state.SkipWithError("no external IES files");
        return;
    }
    for (auto _ : state) {
        for (const std::string& text : texts) {
            IesPhotometry p;
            benchmark::DoNotOptimize(ReadIesText(text, p));
        }
    }
    state.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * texts.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadFiles);

void BM_WriteFiles(benchmark::State& state) {
    const auto records = ReadAll();
    for (auto _ : state)
        for (const IesPhotometry& p : records)
            benchmark::DoNotOptimize(WriteIesText(p));
    state.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * records.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteFiles);

void BM_TotalLuminousFlux(benchmark::State& state) {
    const auto records = ReadAll();
    if (records.empty()) {
        state.SkipWithError("no external IES files");
        return;
    }
    for (auto _ : state)
        for (const IesPhotometry& p : records)
            benchmark::DoNotOptimize(TotalLuminousFlux(p));
    state.counters["flux_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * records.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TotalLuminousFlux);

} // namespace

BENCHMARK_MAIN();
