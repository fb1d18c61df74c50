// Speed of the distribution estimate: the whole grid search the dialog runs on each edit (a 6 x 4 m office and a
// 20 x 12 m hall, 500 lx, a measured luminaire; square halls of 40, 80 and 300 m, where no grid of 300 luminaires
// reaches the request and every candidate is evaluated), and one estimate of a typed grid. The dialog should answer
// within a fraction of a second for rooms, and within seconds, with its progress shown and a cancel, for halls.

#include <benchmark/benchmark.h>

#include <string>

#include "Documentation/DistributionLayout.hpp"
#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"

using namespace Kandelor;

namespace {

Simulation::Luminaire Model() {
    Simulation::Luminaire luminaire;
    Photometry::ReadIesText(Photometry::Testing::ReadWholeFile(Photometry::Testing::ExternalIesFolder() / "cu-3.ies"),
                            luminaire.photometry);
    luminaire.z = 2.65;
    return luminaire;
}

Commands::DistributionRoom Room(double length, double width) {
    return Commands::ZoneOrientation({{{0, 0}, {length, 0}, {length, width}, {0, width}}, {}}).room;
}

void Search(benchmark::State& state, double length, double width, double lux) {
    const Simulation::Luminaire model = Model();
    const Commands::DistributionRoom room = Room(length, width);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Commands::CandidateGrids(model, room, lux, 0.7, 300));
    }
}

void TypedGrid(benchmark::State& state) {
    const Simulation::Luminaire model = Model();
    const Commands::DistributionRoom room = Room(20, 12);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Commands::EstimateLayout(model, room, 8, 5));
    }
}

} // namespace

BENCHMARK_CAPTURE(Search, office_6x4_500lx, 6.0, 4.0, 525.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, hall_20x12_500lx, 20.0, 12.0, 525.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, hall_40x40_500lx, 40.0, 40.0, 525.0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, hall_80x80_500lx, 80.0, 80.0, 525.0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, hall_300x300_500lx, 300.0, 300.0, 525.0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TypedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
