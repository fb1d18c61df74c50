// "Diagnostico: luminarias selecionadas" over many luminaires of the sample's own part: each one asks the host for
// its 3D model (its lights, its body), so the time per luminaire must stay flat as the selection grows. Reports the
// time of one diagnosis and, as a counter, the milliseconds per luminaire.

#include "AddOn/CommandFunctions.hpp"

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// The calculable sample with its luminaires repeated to `count` in a grid, all selected.
bool SampleWithLuminaires(std::int64_t count) {
    Host::Fixture::ResetHost();
    Host::Fixture::ResetLibrary();
    std::string error;
    if (!Host::ProjectFile::Open(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", error))
        return false;
    const std::vector<API_Guid> lamps = Host::Fixture::Elements(API_LampID);
    if (lamps.empty())
        return false;
    const Host::ElementRecord model = *Host::Fixture::Element(lamps.front());
    std::vector<API_Guid> selection;
    for (std::int64_t i = 0; i < count; ++i) {
        Host::Fixture::ElementSpec spec;
        spec.type = API_LampID;
        spec.storey = model.head.floorInd;
        spec.layer = model.head.layer;
        spec.fields = model.fields;
        spec.fields["x"] = 0.5 * static_cast<double>(i % 40);
        spec.fields["y"] = 0.5 * static_cast<double>(i / 40);
        spec.memo = model.memo;
        selection.push_back(Host::Fixture::AddElement(spec));
    }
    Host::Fixture::Select(selection);
    return true;
}

void BM_DiagnoseSelectedLuminaires(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    if (!SampleWithLuminaires(count)) {
        state.SkipWithError("amostra nao abriu");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Kandelor::Diagnostics::DiagnoseSelectedLuminaires();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_por_luminaria"] =
        1000.0 * seconds / static_cast<double>(state.iterations()) / static_cast<double>(count);
    Host::Fixture::ResetLibrary();
}

} // namespace

BENCHMARK(BM_DiagnoseSelectedLuminaires)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    // The diagnosis writes its file into the temporary folder: one of the benchmark's own.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "solvane-bench-diagnostico";
    std::filesystem::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
