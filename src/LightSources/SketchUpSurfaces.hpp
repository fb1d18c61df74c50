#pragma once
// The model's materials as surfaces of the project ("SKP <material>"), their texture images copied into the
// add-on's library, and the colours and textures of the surfaces a mesh uses, for previews.

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/PreviewRenderer.hpp"
#include "LibraryParts/SurfaceTexture.hpp"
#include "LightSources/SketchUpReader.hpp"

#include "api/Attributes.hpp"
#include "api/PlatformFiles.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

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

// What a texture copy put into "Texturas SketchUp", until the import that made it is kept or taken back: the files
// it placed there, the names it holds against other imports, and a folder of its own in which the files they
// replaced wait.
struct CopiedTextures {
    struct Placed {
        std::filesystem::path file;
        bool replaced = false; // a file of that name was there: its former content waits in `held`
        std::uint64_t device = 0, inode = 0;
    };
    std::filesystem::path folder; // "Texturas SketchUp"
    bool folderMade = false;
    std::filesystem::path held;
    std::vector<Placed> placed;
    std::vector<Platform::HeldFileName> holds;
};

// The images are copied beside their destination first and then moved into place one by one, so that a copy that
// fails half-way leaves the folder as it was and one that succeeds can still be taken back. Each name is held until
// then: an image another import is still placing keeps its name, and this one takes the name with "_2" (up to
// "_999") before its extension.
GSErrCode CopySketchUpTextures(GS::Array<SketchUpMaterial>& materials, const IO::Location& libraryFolder,
                               std::uint64_t& copied, CopiedTextures& copies);
void KeepCopiedTextures(CopiedTextures& copies);
// Every file placed gets its former content back, or goes when it was new (unless another import has put its own
// there since); a folder the copy made goes when it is empty again.
void TakeBackCopiedTextures(CopiedTextures& copies);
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
