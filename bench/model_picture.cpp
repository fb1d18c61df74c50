// The 3D picture of a floor of rooms with their work-plane maps, as the view "Luminotécnico 3D" shows it: each room
// a floor, four walls, a ceiling and a work plane of 20 x 16 map pieces in three bands. Reports the time of one
// picture (PNG, 6 pixels a millimetre) by the number of rooms, and the process's peak resident memory as a counter.

#include "ResidentMemory.hpp"
#include <benchmark/benchmark.h>

#include "project/Project.hpp"
#include "render/ModelPicture.hpp"
#include "render/Render.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace Fixture = Host::Fixture;
using Host::Value;

Value Point(double x, double y) {
    return Value(Value::Array{x, y});
}

void Block(double x0, double y0, double x1, double y1, double z0, double z1, API_AttributeIndex surface) {
    Fixture::ElementSpec spec;
    spec.type = API_SlabID;
    spec.fields["offset"] = z0;
    spec.fields["thickness"] = z1 - z0;
    spec.fields["surface"] = surface;
    Value polygon = Value::MakeObject();
    polygon["coords"] = Value(Value::Array{Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)});
    polygon["pends"] = Value(Value::Array{0, 5});
    spec.memo = Value::MakeObject();
    spec.memo["polygon"] = polygon;
    Fixture::AddElement(spec);
}

API_AttributeIndex Surface(const std::string& name, double r, double g, double b) {
    Value fields = Value::MakeObject();
    fields["surfaceRGB"] = Value(Value::Array{r, g, b});
    return Fixture::AddAttribute(API_MaterialID, name, fields);
}

void Floor(int side) {
    Fixture::ResetHost();
    Fixture::AddStorey(0, 0.0, "Térreo");
    const API_AttributeIndex wall = Surface("Parede", 0.8, 0.8, 0.8);
    const API_AttributeIndex bands[3] = {Surface("Solvane < 300 lx", 0.1, 0.3, 0.9),
                                         Surface("Solvane 300 a 500 lx", 0.85, 0.8, 0.1),
                                         Surface("Solvane \xE2\x89\xA5 500 lx", 0.9, 0.2, 0.1)};
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const double x = i * 5.2, y = j * 4.2;
            Block(x, y, x + 5, y + 4, -0.2, 0.0, wall);
            Block(x - 0.1, y - 0.1, x + 5.1, y, 0.0, 3.0, wall);
            Block(x - 0.1, y + 4, x + 5.1, y + 4.1, 0.0, 3.0, wall);
            Block(x - 0.1, y, x, y + 4, 0.0, 3.0, wall);
            Block(x + 5, y, x + 5.1, y + 4, 0.0, 3.0, wall);
            Block(x, y, x + 5, y + 4, 2.8, 3.0, wall);
            Value body = Value::MakeObject();
            for (int a = 0; a < 20; ++a)
                for (int b = 0; b < 16; ++b) {
                    const std::int64_t first = std::int64_t(body["vertices"].AsArray().size());
                    const double x0 = x + a * 0.25, y0 = y + b * 0.25;
                    for (auto [px, py] : {std::pair{x0, y0}, std::pair{x0 + 0.25, y0}, std::pair{x0 + 0.25, y0 + 0.25},
                                          std::pair{x0, y0 + 0.25}})
                        body["vertices"].Push(Value(Value::Array{px, py, 0.75}));
                    Value polygon = Value::MakeObject();
                    for (std::int64_t k = 0; k < 4; ++k) {
                        body["edges"].Push(Value(Value::Array{first + k, first + (k + 1) % 4}));
                        polygon["edges"].Push(Value(first + k + 1));
                    }
                    polygon["surface"] = bands[(a + b) % 3];
                    body["polygons"].Push(polygon);
                }
            Fixture::ElementSpec map;
            map.type = API_MorphID;
            map.memo = Value::MakeObject();
            map.memo["body"] = body;
            Fixture::AddElement(map);
        }
}

void Picture(benchmark::State& state) {
    Floor(int(state.range(0)));
    const auto file =
        std::filesystem::temp_directory_path() / ("solvane-bench-3d-" + std::to_string(::getpid()) + ".png");
    Host::Render::Request request;
    request.model3D = true;
    for (auto _ : state) {
        std::string error;
        if (!Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::uint64_t current = 0, peak = 0;
    Bench::ResidentMemory(current, peak);
    state.counters["rooms"] = double(state.range(0) * state.range(0));
    state.counters["peak_MB"] = double(peak) / 1e6;
    std::filesystem::remove(file);
}

} // namespace

BENCHMARK(Picture)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
