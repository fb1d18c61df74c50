#pragma once
// The calculable sample with its office's ceiling slab drawn with many vertices: the same rectangle, each side
// zig-zagging 1 cm inwards at every other vertex. The zig-zag lies over the walls the slab rests on, so the room
// sees the same ceiling as in the plain sample and its light is the same.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "project/Project.hpp"
#include "project/ProjectFile.hpp"

namespace TestSupport {

inline const std::filesystem::path& CalculableSample() {
    static const std::filesystem::path sample = SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json";
    return sample;
}

// The memo polygon of the rectangle from (x0, y0) to (x1, y1) as a ring of `vertices` points (at least 4): its four
// corners, and on each side points spread evenly, every other one `inwards` metres inside.
inline Host::Value WigglyRectangle(double x0, double y0, double x1, double y1, int vertices, double inwards) {
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const double inward[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    const double lengths[4] = {x1 - x0, y1 - y0, x1 - x0, y1 - y0};
    const double perimeter = 2 * (lengths[0] + lengths[1]);
    Host::Value coords = Host::Value::MakeArray();
    auto push = [&coords](double x, double y) {
        Host::Value point = Host::Value::MakeArray();
        point.Push(x);
        point.Push(y);
        coords.Push(std::move(point));
    };
    int placed = 0;
    double along = 0.0;
    for (int side = 0; side < 4; ++side) {
        // Points on this side, its first corner included, so that the four sides hold `vertices` in all.
        along += lengths[side];
        const int upTo = side == 3 ? vertices : static_cast<int>(std::lround(vertices * along / perimeter));
        const int count = std::max(upTo - placed, 1);
        const double* a = corners[side];
        const double* b = corners[(side + 1) % 4];
        for (int k = 0; k < count; ++k) {
            const double t = double(k) / count;
            const double in = k % 2 == 1 ? inwards : 0.0;
            push(a[0] + t * (b[0] - a[0]) + in * inward[side][0], a[1] + t * (b[1] - a[1]) + in * inward[side][1]);
        }
        placed += count;
    }
    push(x0, y0); // each ring repeats its first point
    Host::Value pends = Host::Value::MakeArray();
    pends.Push(std::int64_t(0));
    pends.Push(std::int64_t(coords.AsArray().size()));
    Host::Value polygon = Host::Value::MakeObject();
    polygon["coords"] = std::move(coords);
    polygon["pends"] = std::move(pends);
    return polygon;
}

// The sample, its office's ceiling slab replaced by one of `vertices` vertices, with a square opening of 0.6 m in
// its middle when `opening`; false with `error` when the sample cannot be read or lacks that slab.
inline bool ManyVertexSlabProject(int vertices, Host::Project& project, std::string& error, bool opening = false) {
    if (!Host::ProjectFile::Read(CalculableSample(), project, error))
        return false;
    for (auto& [guid, e] : project.model.elements) {
        if (e.database != 0 || e.head.typeID != API_SlabID || !(e.fields["offset"].AsNumber() > 0.0))
            continue;
        const Host::Value& first = e.memo["polygon"]["coords"].At(0);
        if (first.At(0).AsNumber() != -0.2 || first.At(1).AsNumber() != -0.2)
            continue; // the meeting room's
        e.memo["polygon"] = WigglyRectangle(-0.2, -0.2, 6.2, 4.2, vertices, 0.01);
        if (opening) {
            Host::Value& polygon = e.memo["polygon"];
            for (const auto& [x, y] : {std::pair{2.7, 1.7}, {2.7, 2.3}, {3.3, 2.3}, {3.3, 1.7}, {2.7, 1.7}}) {
                Host::Value point = Host::Value::MakeArray();
                point.Push(x);
                point.Push(y);
                polygon["coords"].Push(std::move(point));
            }
            polygon["pends"].Push(std::int64_t(polygon["coords"].AsArray().size()));
        }
        return true;
    }
    error = "the sample has no ceiling slab over its office";
    return false;
}

// A project made from the sample, written to `target` with the sample's embedded library beside it.
inline bool WriteWithSampleLibrary(const Host::Project& project, const std::filesystem::path& target,
                                   std::string& error) {
    if (!Host::ProjectFile::Save(project, target, error))
        return false;
    const auto library = [](const std::filesystem::path& p) {
        return p.parent_path() / (p.stem().string() + " - Biblioteca Inserida");
    };
    std::error_code ec;
    std::filesystem::remove_all(library(target), ec);
    std::filesystem::copy(library(CalculableSample()), library(target), std::filesystem::copy_options::recursive, ec);
    if (ec)
        error = "the embedded library could not be copied: " + ec.message();
    return !ec;
}

// The sample with a slab of `vertices` vertices written to `target`; the plain sample when `vertices` is 0.
inline bool WriteManyVertexSlabProject(int vertices, const std::filesystem::path& target, std::string& error,
                                       bool opening = false) {
    Host::Project project;
    const bool made = vertices == 0 ? Host::ProjectFile::Read(CalculableSample(), project, error)
                                    : ManyVertexSlabProject(vertices, project, error, opening);
    return made && WriteWithSampleLibrary(project, target, error);
}

} // namespace TestSupport
