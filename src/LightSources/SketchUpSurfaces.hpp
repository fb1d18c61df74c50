#pragma once
// The model's materials as surfaces of the project ("SKP <material>"), their texture images copied into the
// add-on's library, and the colours and textures of the surfaces a mesh uses, for previews.

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/PreviewRenderer.hpp"
#include "LibraryParts/SurfaceTexture.hpp"
#include "LightSources/SketchUpReader.hpp"

#include "api/Attributes.hpp"

#include <cstdint>
#include <map>
#include <set>

namespace Kandelor::Archicad {

struct SurfaceCounts {
    std::uint64_t created = 0;
    std::uint64_t updated = 0;
    // Surfaces that could not be created, or that exist but could not be read or changed.
    std::uint64_t failed = 0;
    std::uint64_t texturesNotLoaded = 0;
};

inline constexpr const char* SketchUpTextureFolderName = "Texturas SketchUp";
// Texture status flags the host keeps with a surface's texture.
inline constexpr std::int64_t TextureStatusPlain = 0x1000;
inline constexpr std::int64_t TextureStatusAlpha = 0x1009;

GSErrCode CopySketchUpTextures(GS::Array<SketchUpMaterial>& materials, const IO::Location& libraryFolder,
                               std::uint64_t& copied);
// Inside an undoable step. Triangle materials become surface indices (-1 for a material without a surface).
GSErrCode CreateSketchUpSurfaces(const GS::Array<SketchUpMaterial>& materials, TriangleMesh& mesh,
                                 SurfaceCounts& counts);
// created: a new surface; updated: an existing one was changed. Neither (with 0 returned): it exists but could not
// be read or changed, and keeps its values.
GSErrCode EnsureSketchUpSurface(const SketchUpMaterial& material, std::int32_t& surfaceIndex, bool& created,
                                bool& updated);
void FillSurfaceFromSketchUpMaterial(const SketchUpMaterial& material, API_Attribute& surface);
// "SKP " and the material name, cut to what a surface name holds.
std::string SketchUpSurfaceName(const GS::UniString& materialName);

std::map<std::int32_t, PreviewColour> SurfaceColours(const std::set<std::int32_t>& surfaceIndices);
std::map<std::int32_t, PreviewColour> MeshSurfaceColours(const TriangleMesh& mesh);
std::map<std::int32_t, SurfaceTexture> MeshSurfaceTextures(const TriangleMesh& mesh, std::int32_t maxImageSize);
double ColourByteToUnit(std::uint8_t value);
std::uint8_t UnitToColourByte(double value);

} // namespace Kandelor::Archicad
