// Speed of the lighting analysis: the CIE 117 UGR table of one luminaire type (190 room ratings), and isolines and
// isobands of a 500 x 500 grid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "Analysis/Isobands.hpp"
#include "Analysis/Isolines.hpp"
#include "Analysis/TabularUgr.hpp"
#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"

using namespace Kandelor;

namespace {

Simulation::Luminaire LuminaireFromFile(const std::string& name) {
    Simulation::Luminaire luminaire;
    Photometry::ReadIesText(Photometry::Testing::ReadWholeFile(Photometry::Testing::ExternalIesFolder() / name),
                            luminaire.photometry);
    return luminaire;
}

// Per luminaire type: the standard rooms of the height are built by the first iteration and kept.
void UgrTable(benchmark::State& state, const std::string& file, double H) {
    const Simulation::Luminaire luminaire = LuminaireFromFile(file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Simulation::BuildUgrTable(luminaire, H, Simulation::UgrOptions{}));
    }
}

// The worst case of the reference room (4H x 8H, all four observers), which the table command adds per type.
void UgrReferenceRoomWorst(benchmark::State& state) {
    const Simulation::Luminaire luminaire = LuminaireFromFile("cu-3.ies");
    for (auto _ : state) {
        Simulation::UgrRoom room = Simulation::UgrReferenceRoom(2.0, false);
        benchmark::DoNotOptimize(Simulation::WorstRoomUgr(luminaire, room, Simulation::UgrOptions{}));
    }
}

struct Grid500 {
    Simulation::CalculationGrid grid;
    Simulation::GridValues values;
    Grid500() {
        grid.nx = 500;
        grid.ny = 500;
        grid.dx = grid.dy = 0.02;
        grid.calculationMask.assign(250000, true);
        grid.statisticsMask = grid.calculationMask;
        values.grid = &grid;
        for (int j = 0; j < 500; ++j) {
            for (int i = 0; i < 500; ++i) {
                const double x = i * 0.02;
                const double y = j * 0.02;
                values.values.push_back(400 + 300 * std::sin(1.3 * x) * std::cos(0.9 * y) + 20 * x);
            }
        }
    }
};

const std::vector<double>& Levels() {
    static const std::vector<double> levels{50, 100, 150, 200, 300, 500, 750, 1000};
    return levels;
}

void Isolines500(benchmark::State& state) {
    const Grid500 g;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Simulation::ComputeIsolines(g.values, Levels()));
    }
}

void Isobands500(benchmark::State& state) {
    const Grid500 g;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Simulation::ComputeIsobands(g.values, Levels()));
    }
}

} // namespace

BENCHMARK_CAPTURE(UgrTable, indoor_asymmetric_cu3, std::string("cu-3.ies"), 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UgrTable, bilateral_round_cu2, std::string("cu-2.ies"), 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UgrTable, rectangular_pv95, std::string("pv95-rectangular_opening.ies"), 2.0)
    ->Unit(benchmark::kMillisecond);
// 12 H over H / 2 rounds just above 24 at this height.
BENCHMARK_CAPTURE(UgrTable, indoor_asymmetric_cu3_H2_7, std::string("cu-3.ies"), 2.7)->Unit(benchmark::kMillisecond);
BENCHMARK(UgrReferenceRoomWorst)->Unit(benchmark::kMillisecond);
BENCHMARK(Isolines500)->Unit(benchmark::kMillisecond);
// Goal: isobands at most twice the isolines of the same grid (reached: about 1.5x, 15 ms against 10 ms).
BENCHMARK(Isobands500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
