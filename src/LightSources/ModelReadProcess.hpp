#pragma once
// A model file is read in a child process under a memory and a time limit: no file can make the reader take the
// program down (a few kilobytes of COLLADA can ask Assimp for gigabytes). The child hands the mesh and the model
// back through a pipe in a bounded, checked form.

#include "LibraryParts/MeshTypes.hpp"
#include "LightSources/SketchUpReader.hpp"

#include "api/Errors.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace Kandelor::Archicad {

struct ModelReadLimits {
    std::uint64_t memoryBytes = 3ull << 30; // above what the program already holds
    unsigned cpuSeconds = 120;
    unsigned wallMilliseconds = 180'000;
};

// Runs read in a child process and takes its mesh and model back. When the child exceeds a limit, dies or hands
// back something unreadable, the model's error says so and the mesh stays empty.
GSErrCode ReadModelInChild(const std::function<GSErrCode(TriangleMesh&, SketchUpModel&)>& read,
                           const ModelReadLimits& limits, TriangleMesh& mesh, SketchUpModel& model);

// ReadSketchUpModel with the reading in a child process under these limits.
GSErrCode ReadSketchUpModel(const IO::Location& file, const IO::Location& textureFolder, TriangleMesh& mesh,
                            SketchUpModel& model, const ModelReadLimits& limits);

// The form the child writes; Decode checks every count against the bytes left before anything is sized by it.
std::string EncodeModelRead(GSErrCode result, const TriangleMesh& mesh, const SketchUpModel& model);
bool DecodeModelRead(const std::string& bytes, GSErrCode& result, TriangleMesh& mesh, SketchUpModel& model);

} // namespace Kandelor::Archicad
