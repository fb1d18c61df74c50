// The plan geometry a plan calculation runs over one Zone of many vertices: its work-plane grid, its border band,
// the false-colour resampling and its wall panels. Arguments: the vertex count, then the outline's shape (0: a
// round room of 40 m whose wall zig-zags 2 cm in and out at every vertex; 1: a comb of 60 m by 20 m whose teeth,
// 15 m long, are as many as the vertices allow).

#include "Analysis/ResultGrids.hpp"
#include "LightSources/OutlineIndex.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/SurfacePanels.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

using namespace Kandelor::Simulation;

namespace {

Polygon2D ZigZagCircle(int vertices) {
    Polygon2D outline;
    for (int k = 0; k < vertices; ++k) {
        const double angle = 2.0 * 3.141592653589793 * k / vertices;
        const double radius = k % 2 == 0 ? 20.0 : 19.98;
        outline.outer.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return outline;
}

Polygon2D Comb(int vertices) {
    Polygon2D outline;
    const int teeth = std::max((vertices - 2) / 4, 1);
    const double pitch = 60.0 / teeth;
    for (int t = 0; t < teeth; ++t) {
        const double left = t * pitch;
        outline.outer.push_back({left, 0.0});
        outline.outer.push_back({left + pitch / 2, 0.0});
        outline.outer.push_back({left + pitch / 2, 15.0});
        outline.outer.push_back({left + pitch, 15.0});
    }
    outline.outer.back() = {60.0, 0.0};
    outline.outer.push_back({60.0, 20.0});
    outline.outer.push_back({0.0, 20.0});
    return outline;
}

const Polygon2D& Outline(const benchmark::State& state) {
    static std::map<std::pair<int, int>, Polygon2D> made;
    const auto key = std::make_pair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, key.second == 0 ? ZigZagCircle(key.first) : Comb(key.first)).first;
    return found->second;
}

void BM_WorkPlaneGrid(benchmark::State& state) {
    const Polygon2D& outline = Outline(state);
    for (auto _ : state) {
        const CalculationGrid grid = CalculationGridFor(outline, 0.0, GridOptions{});
        state.counters["points"] = static_cast<double>(GridPointCount(grid));
    }
}

void BM_BorderBand(benchmark::State& state) {
    const Polygon2D& outline = Outline(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(BorderBandOutline(outline, 0.5));
}

void BM_FalseColourResampling(benchmark::State& state) {
    const Polygon2D& outline = Outline(state);
    const CalculationGrid grid = CalculationGridFor(outline, 0.0, GridOptions{});
    std::vector<double> values;
    for (const Point2D& p : GridPoints(grid))
        values.push_back(300.0 + 10.0 * p.x + 5.0 * p.y);
    for (auto _ : state)
        benchmark::DoNotOptimize(ResampleGrid(grid, values, outline, {200.0, 300.0, 400.0, 500.0}, 0.05));
}

void BM_ZoneSurfacePanels(benchmark::State& state) {
    const Polygon2D& outline = Outline(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZoneSurfacePanels(outline, 0.0, 3.0));
}

void BM_IndexedQueries(benchmark::State& state) {
    const Polygon2D& outline = Outline(state);
    for (auto _ : state) {
        const OutlineIndex index = OutlineIndexFor(outline);
        double sum = 0.0;
        for (int k = 0; k < 10000; ++k) {
            const Point2D p{-25.0 + 90.0 * (k % 100) / 100.0, -25.0 + 50.0 * (k / 100) / 100.0};
            sum += DistanceToOutline(index, p) + (PointInPolygon(index, p) ? 1.0 : 0.0);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int shape : {0, 1})
        for (int vertices : {10'000, 30'000, 300'000})
            b->Args({vertices, shape});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_WorkPlaneGrid)->Apply(Sizes);
BENCHMARK(BM_BorderBand)->Apply(Sizes);
BENCHMARK(BM_FalseColourResampling)->Apply(Sizes);
BENCHMARK(BM_ZoneSurfacePanels)->Apply(Sizes);
BENCHMARK(BM_IndexedQueries)->Apply(Sizes);

BENCHMARK_MAIN();
