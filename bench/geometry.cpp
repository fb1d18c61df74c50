// Simplification and rendering of a luminaire body of about 100 000 triangles, as the geometry reduction dialog
// and the view images meet them.
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/MeshSimplification.hpp"
#include "LibraryParts/OrthographicView.hpp"
#include "LibraryParts/OutlineContours.hpp"
#include "LibraryParts/PreviewRenderer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Kandelor::Archicad;

namespace {

// A closed UV sphere with a wavy surface; 2 * slices * (stacks - 1) triangles.
TriangleMesh WavySphere(int slices, int stacks) {
    TriangleMesh m;
    const double pi = 3.141592653589793;
    auto radius = [](double theta, double phi) { return 0.2 * (1.0 + 0.05 * std::sin(7 * theta) * std::cos(5 * phi)); };
    m.vertices.push_back({0, 0, radius(0, 0)});
    for (int i = 1; i < stacks; ++i) {
        const double theta = pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double phi = 2 * pi * j / slices;
            const double r = radius(theta, phi);
            m.vertices.push_back(
                {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)});
        }
    }
    m.vertices.push_back({0, 0, -radius(pi, 0)});
    const uint32_t south = static_cast<uint32_t>(m.vertices.size() - 1);
    auto at = [&](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * slices + (j % slices)); };
    for (int j = 0; j < slices; ++j)
        m.triangles.push_back({0, at(1, j), at(1, j + 1)});
    for (int i = 1; i < stacks - 1; ++i)
        for (int j = 0; j < slices; ++j) {
            m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (int j = 0; j < slices; ++j)
        m.triangles.push_back({south, at(stacks - 1, j + 1), at(stacks - 1, j)});
    m.materials.assign(m.triangles.size(), 0);
    return m;
}

const TriangleMesh& Body() {
    static const TriangleMesh mesh = WavySphere(224, 224); // 99 904 triangles
    return mesh;
}

void BM_SimplifyHalf(benchmark::State& state) {
    const SimplifyOptions options{0.5, 4, 1000.0, 90.0};
    for (auto _ : state) {
        SimplifyStats stats;
        benchmark::DoNotOptimize(SimplifyTriangleMesh(Body(), options, &stats));
        state.counters["output"] = static_cast<double>(stats.outputTriangles);
    }
    state.counters["input"] = static_cast<double>(Body().triangles.size());
}
BENCHMARK(BM_SimplifyHalf)->Unit(benchmark::kMillisecond);

void BM_SimplifyTenPercent(benchmark::State& state) {
    const SimplifyOptions options{0.1, 4, 1000.0, 90.0};
    for (auto _ : state)
        benchmark::DoNotOptimize(SimplifyTriangleMesh(Body(), options, nullptr));
}
BENCHMARK(BM_SimplifyTenPercent)->Unit(benchmark::kMillisecond);

void BM_RenderPreview(benchmark::State& state) {
    PreviewView view;
    view.width = 390;
    view.height = 330;
    view.margin = 12;
    const Box3D box = MeshBounds(Body());
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderMeshPreview(Body(), box, view));
}
BENCHMARK(BM_RenderPreview)->Unit(benchmark::kMillisecond);

void BM_RenderOrthographicView(benchmark::State& state) {
    OrthographicViewOptions options; // 1024 pixels, supersampling 2
    const Box3D box = MeshBounds(Body());
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderOrthographicView(Body(), box, options));
}
BENCHMARK(BM_RenderOrthographicView)->Unit(benchmark::kMillisecond);

void BM_BodyModelAndEdges(benchmark::State& state) {
    for (auto _ : state) {
        ElementMesh body = BuildElementMesh(Body());
        MarkVisibleEdges(body, 30, {});
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_BodyModelAndEdges)->Unit(benchmark::kMillisecond);

void BM_PlanOutline(benchmark::State& state) {
    const ElementMesh body = BuildElementMesh(Body());
    for (auto _ : state)
        benchmark::DoNotOptimize(PlanOutlineFromMesh(body, {600, 0.75}));
}
BENCHMARK(BM_PlanOutline)->Unit(benchmark::kMillisecond);

// One large concave face with holes, as a slab of a curved building gives it: ear clipping over the bridged ring.
void BM_TriangulateLargeHoledFace(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ElementMesh body;
    MeshPolygon polygon;
    auto addLoop = [&](const std::vector<Point3D>& ring) {
        if (!polygon.edgeRefs.empty())
            polygon.edgeRefs.push_back(0);
        const int32_t base = static_cast<int32_t>(body.points.size());
        const int32_t count = static_cast<int32_t>(ring.size());
        for (int32_t i = 0; i < count; ++i) {
            body.points.push_back(ring[static_cast<size_t>(i)]);
            body.edges.push_back({base + i, base + (i + 1) % count, 0});
            polygon.edgeRefs.push_back(static_cast<int32_t>(body.edges.size()));
        }
    };
    std::vector<Point3D> outer;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        const double r = 20.0 + (i % 2 ? 3.0 : 0.0);
        outer.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    addLoop(outer);
    for (int h = 0; h < 8; ++h) {
        const double a = 2 * 3.141592653589793 * h / 8;
        std::vector<Point3D> hole;
        for (int k = 0; k < 16; ++k) {
            const double b = -2 * 3.141592653589793 * k / 16;
            hole.push_back({10 * std::cos(a) + std::cos(b), 10 * std::sin(a) + std::sin(b), 0});
        }
        addLoop(hole);
    }
    body.polygons.push_back(polygon);
    for (auto _ : state)
        benchmark::DoNotOptimize(TriangulateElementMesh(body));
}
BENCHMARK(BM_TriangulateLargeHoledFace)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
