#pragma once
// Reading a luminaire body from a 3D model file through the model library loaded beside the add-on: one triangle
// mesh in metres with a material and a texture frame per triangle, the list of materials, and the texture images
// written into a folder the caller names.

#include "LibraryParts/MeshTypes.hpp"

#include "api/Errors.hpp"
#include "api/Folders.hpp"
#include "api/GSArray.hpp"
#include "api/GSUniString.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kandelor::Archicad {

struct SketchUpMaterial {
    GS::UniString name;
    std::uint8_t red = 200;
    std::uint8_t green = 200;
    std::uint8_t blue = 200;
    std::int16_t transparency = 0; // percent
    bool colourOnly = true;
    IO::Location textureFile;
    bool textured = false;     // only when the image was written
    double textureWidth = 0.0; // metres per image along u
    double textureHeight = 0.0;
    bool alphaChannel = false;
};

struct SketchUpModel {
    std::uint64_t faces = 0;
    std::uint64_t containers = 0;
    std::uint64_t triangles = 0;
    std::uint64_t facesWithoutOwnMaterial = 0;
    std::uint64_t measuredTextures = 0;
    GS::UniString error;
    GS::Array<SketchUpMaterial> materials;
    // Report lines about textures that could not be had (missing, refused, not written).
    std::vector<std::string> warnings;
};

struct TextureScaleSample {
    double u = 0.0; // metres per image
    double v = 0.0;
    double weight = 0.0; // square metres
};

// Column order, translation in 12, 13, 14; inches.
using ModelTransform = std::array<double, 16>;

inline constexpr const char* ModelLibraryFileName = "SolvaneModels.so";
inline constexpr GSErrCode ModelLibraryMissing = HostErrors::Code(0x810603E9u);

GSErrCode ReadSketchUpModel(const IO::Location& file, const IO::Location& textureFolder, TriangleMesh& mesh,
                            SketchUpModel& model);
// Loads the library by its full path in the add-on's folder, once per add-on folder.
bool LoadSketchUpLibrary();
// The reading itself, in the calling process (ReadSketchUpModel runs it in a child process).
GSErrCode ReadWithLibrary(const std::filesystem::path& path, const IO::Location& textureFolder, TriangleMesh& mesh,
                          SketchUpModel& model);

double WeightedMedian(std::vector<std::pair<double, double>> values);
ModelTransform IdentityTransform();
ModelTransform ComposeTransform(const ModelTransform& parent, const ModelTransform& local);
// In metres; the homogeneous row is honoured, so a scale kept there is not lost.
Point3D TransformSketchUpPoint(const ModelTransform& m, double x, double y, double z);
// "SKP_" and the name's bytes with everything but ASCII letters, digits and '-' made '_', at most 64 characters.
std::string SketchUpTextureBaseName(const std::string& materialName);
// The extension of an image file name when it is a known image type (lower case), else "png".
std::string SketchUpTextureExtension(const std::string& fileName);

} // namespace Kandelor::Archicad
