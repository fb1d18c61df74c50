/*
 * Turns a model's materials into host surface attributes and brings their texture images into the
 * library. CopySketchUpTextures copies each distinct image into a hidden temporary folder inside
 * the library's texture folder, then moves each one to a reserved free name, first setting aside
 * any earlier image already at that name, and re-points the materials at the copies. Surfaces
 * created afterwards therefore refer to the library copies. KeepCopiedTextures then commits the
 * import, while TakeBackCopiedTextures undoes every placement that is still this import's own
 * file. CreateSketchUpSurfaces maps the mesh's material numbers to surface indices, and the
 * remaining functions read surfaces back to get preview colours and textures.
 */
#include "LightSources/SketchUpSurfaces.hpp"

#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/OrthographicView.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/TriangleMesh.hpp"

#include "api/Library.hpp"
#include "api/PlatformFiles.hpp"

#include <sys/stat.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace Kandelor::Archicad {

namespace {

// When the location cannot be turned into a path, the result is an empty string, and that empty
// string is what a texture's "file" field then holds.
std::string PathText(const IO::Location& location) {
    std::filesystem::path path;
    if (location.ToPath(&path) != NoError)
        return {};
    return path.string();
}

// Reads a surface; false when the host cannot.
bool ReadSurface(std::int32_t index, API_Attribute& surface) {
    // The attribute is cleared first so that no fields from an earlier read survive; only the type
    // and index are set before the host fills in the rest.
    surface = {};
    surface.header.typeID = API_MaterialID;
    surface.header.index = index;
    return HostGetAttribute(&surface) == NoError;
}

// A set means each surface is read only once per call, however many triangles use it; entries
// below 1 stay in the set and are skipped by the callers.
std::set<std::int32_t> TriangleSurfaceIndices(const TriangleMesh& mesh) {
    std::set<std::int32_t> indices;
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        indices.insert(TriangleMaterial(mesh, t));
    return indices;
}

// Both bits must be set: a status of 9 gives true, while 1 or 8 alone gives false.
bool AlphaCutFlags(std::int64_t status) {
    return (status & 0x0001) != 0 && (status & 0x0008) != 0;
}

// Where the images a texture copy replaced wait, inside the copy's own folder.
constexpr const char* kFormerTextures = "anteriores";
// This bounds the name search in HoldFreeTextureName, so the last name tried is name_999.
constexpr int kLastTextureNameNumber = 999;

// A status that cannot be read counts as nothing there; a link counts as itself.
bool Exists(const std::filesystem::path& path) {
    std::error_code failure;
    // An unreadable status comes back as not found, so the result is false; a dangling link still
    // counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(path, failure));
}

// What an image may replace: a file, or a link as itself (never what it points at). A folder at the name is not.
bool Replaceable(const std::filesystem::path& path) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, failure);
    return std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
}

// One rename within the library's file system: the file is wholly at one name or the other.
bool Renamed(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code failure;
    // The error-code form never throws, and any failure, including a move across file systems,
    // gives false.
    std::filesystem::rename(from, to, failure);
    return !failure;
}

// The first of name, name_2 .. name_999 (before the extension) that no other import holds, held until the import is
// kept or taken back: an image of that name that an earlier import left is replaced, as a later import of the same
// material does, but never one another import is still placing and embedding. False when none is free.
bool HoldFreeTextureName(const std::filesystem::path& folder, const std::filesystem::path& leaf,
                         std::vector<Platform::HeldFileName>& holds, std::filesystem::path& name) {
    // For "wood.png" the names tried are wood.png, then wood_2.png, wood_3.png and so on; a held
    // name stays in holds, and so stays reserved, until the holds are cleared.
    for (int n = 1; n <= kLastTextureNameNumber; ++n) {
        name = n == 1
                   ? leaf
                   : std::filesystem::path(leaf.stem().string() + "_" + std::to_string(n) + leaf.extension().string());
        Platform::HeldFileName held;
        switch (Platform::HoldFileName(folder / name, held)) {
        case Platform::FileNameHold::Held:
            holds.push_back(std::move(held));
            return true;
        case Platform::FileNameHold::HeldElsewhere:
            continue;
        // The search stops at once here instead of trying further numbers.
        case Platform::FileNameHold::Unavailable:
            return false;
        }
    }
    // Reached only when all 999 names are held by other imports.
    return false;
}

} // namespace

double ColourByteToUnit(std::uint8_t value) {
    return value / 255.0;
}

std::uint8_t UnitToColourByte(double value) {
    // The negated test also sends NaN to 0. With 0.5 the sum is 127.5 + 0.5 = 128; with 1.2 it is
    // 306.5, which truncates to 306 and is capped to 255.
    if (!(value > 0))
        return 0;
    return static_cast<std::uint8_t>(std::min(255.0, std::trunc(value * 255 + 0.5)));
}

std::string SketchUpSurfaceName(const GS::UniString& materialName) {
    std::string name = "SKP " + ToUtf8(materialName);
    // Continuation bytes have the form 10xxxxxx. If the byte at the cut is the second byte of a
    // two-byte character, the cut moves back to its lead byte, and resize drops that whole
    // character.
    if (name.size() > APIAttrNameMaxBytes) {
        size_t cut = APIAttrNameMaxBytes;
        // Never in the middle of a character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

GSErrCode CopySketchUpTextures(GS::Array<SketchUpMaterial>& materials, const IO::Location& libraryFolder,
                               std::uint64_t& copied, CopiedTextures& copies) {
    // The outputs are reset first so that an early return leaves nothing counted and nothing
    // recorded.
    copied = 0;
    copies = {};
    GS::Array<IO::Location> files;
    std::vector<std::filesystem::path> names;
    // Images are deduplicated by file name alone: a later material whose image has the same file
    // name, even in another folder, is pointed at the first one's copy.
    for (const auto& m : materials) {
        std::filesystem::path file;
        if (!m.textured)
            continue;
        if (m.textureFile.ToPath(&file) != NoError)
            return APIERR_BADPARS;
        // Two materials of one image copy it once.
        if (std::find(names.begin(), names.end(), file.filename()) == names.end()) {
            names.push_back(file.filename());
            files.Push(m.textureFile);
        }
    }
    if (files.IsEmpty())
        return NoError;
    IO::Location destination = libraryFolder;
    if (const GSErrCode err = destination.AppendToLocal(GS::UniString(SketchUpTextureFolderName)); err != NoError)
        return err;
    std::filesystem::path folder;
    if (destination.ToPath(&folder) != NoError)
        return APIERR_BADPARS;
    // Existence is checked before creating the folder so that folderMade says whether this import
    // made it, which lets TakeBackCopiedTextures remove it again.
    const bool existed = Exists(folder);
    if (const GSErrCode err = HostCreateFolderInLibrary(destination); err != NoError)
        return err;
    copies.folder = folder;
    copies.folderMade = !existed;
    // mkdtemp replaces the XXXXXX with a unique suffix. Because the folder sits inside the
    // destination, the later renames stay on one file system.
    std::string pattern = (folder / ".importacao-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        TakeBackCopiedTextures(copies);
        return APIERR_GENERAL;
    }
    copies.held = pattern;
    if (const GSErrCode err = HostCopyFilesIntoLibrary(IO::Location(copies.held), files, true); err != NoError) {
        TakeBackCopiedTextures(copies);
        return err;
    }
    std::error_code failure;
    // A failure here is checked at the first pass of the loop below, which always runs because
    // names is not empty.
    std::filesystem::create_directory(copies.held / kFormerTextures, failure);
    // Where each image of the model went: its own name, or a name apart from an image another import is placing.
    std::map<std::filesystem::path, std::filesystem::path> placedNames;
    for (const std::filesystem::path& leaf : names) {
        std::filesystem::path name;
        if (failure || !HoldFreeTextureName(folder, leaf, copies.holds, name)) {
            TakeBackCopiedTextures(copies);
            return APIERR_GENERAL;
        }
        CopiedTextures::Placed placed{folder / name};
        placed.replaced = Exists(placed.file);
        // An existing entry is moved aside under the same name into the former-textures folder. A
        // folder at that name, or a failed move, aborts the whole copy.
        if (placed.replaced &&
            (!Replaceable(placed.file) || !Renamed(placed.file, copies.held / kFormerTextures / name))) {
            TakeBackCopiedTextures(copies);
            return APIERR_GENERAL;
        }
        struct stat status {};
        // Device and inode identify this exact file, so a later rollback can tell it apart from an
        // image another import has since put at the same name. On failure the image set aside is
        // put back here, because this placement is not yet in copies.placed.
        if (!Renamed(copies.held / leaf, placed.file) || ::lstat(placed.file.c_str(), &status) != 0) {
            if (placed.replaced)
                Renamed(copies.held / kFormerTextures / name, placed.file);
            TakeBackCopiedTextures(copies);
            return APIERR_GENERAL;
        }
        placed.device = status.st_dev;
        placed.inode = status.st_ino;
        copies.placed.push_back(placed);
        // For example, wood.png maps to wood_2.png when another import holds wood.png.
        placedNames[leaf] = name;
    }
    // copied counts materials rather than images: two materials sharing one image add 2.
    for (auto& m : materials) {
        if (!m.textured)
            continue;
        std::filesystem::path file;
        m.textureFile.ToPath(&file);
        IO::Location copy = destination;
        copy.AppendToLocal(GS::UniString(placedNames[file.filename()].u16string()));
        m.textureFile = copy;
        ++copied;
    }
    return NoError;
}

// Removing the held folder discards the images that were set aside, and resetting copies drops the
// holds, which frees the reserved names.
void KeepCopiedTextures(CopiedTextures& copies) {
    std::error_code failure;
    if (!copies.held.empty())
        std::filesystem::remove_all(copies.held, failure);
    copies = {};
}

void TakeBackCopiedTextures(CopiedTextures& copies) {
    // Each placement, latest first, is undone only if the same device and inode are still at its
    // path. A replaced image is renamed back; otherwise the placed file is removed.
    for (auto placed = copies.placed.rbegin(); placed != copies.placed.rend(); ++placed) {
        struct stat status {};
        if (::lstat(placed->file.c_str(), &status) != 0 || status.st_dev != placed->device ||
            status.st_ino != placed->inode)
            continue; // another import has put its own image there since
        std::error_code failure;
        if (placed->replaced)
            Renamed(copies.held / kFormerTextures / placed->file.filename(), placed->file);
        else
            std::filesystem::remove(placed->file, failure);
    }
    // The held folder goes only after the restores, because the images being restored lived inside
    // it.
    std::error_code failure;
    if (!copies.held.empty())
        std::filesystem::remove_all(copies.held, failure);
    copies.holds.clear(); // their lock files go with them, before the folder is looked at for emptiness
    if (copies.folderMade)
        std::filesystem::remove(copies.folder, failure); // only when empty: another import may use it by now
    copies = {};
}

// Lighting values are fixed and the transparency percent is copied as it is. For example, colour
// (10,10,20) on a textured material becomes (200,200,200), whereas a colour-only material keeps
// it.
void FillSurfaceFromSketchUpMaterial(const SketchUpMaterial& material, API_Attribute& surface) {
    Host::Value& f = surface.fields;
    f["materialType"] = 0;
    f["ambient"] = 100;
    f["diffuse"] = 100;
    f["specular"] = 0;
    f["transparency"] = static_cast<int>(material.transparency);
    std::uint8_t rgb[3] = {material.red, material.green, material.blue};
    // A textured material's colour only tints; a near-black one would hide the image.
    if (!material.colourOnly && rgb[0] < 24 && rgb[1] < 24 && rgb[2] < 24)
        rgb[0] = rgb[1] = rgb[2] = 200;
    Host::Value colour = Host::Value::MakeArray();
    for (std::uint8_t c : rgb)
        colour.MutableArray().push_back(ColourByteToUnit(c));
    f["surfaceRGB"] = colour;
    if (material.textured) {
        Host::Value texture = Host::Value::MakeObject();
        GS::UniString name;
        material.textureFile.GetLastLocalName(&name);
        texture["file"] = PathText(material.textureFile);
        texture["name"] = ToUtf8(name);
        // A non-positive size falls back to 1.0, so the texture always gets a positive size.
        texture["xSize"] = material.textureWidth > 0 ? material.textureWidth : 1.0;
        texture["ySize"] = material.textureHeight > 0 ? material.textureHeight : 1.0;
        texture["rotation"] = 0.0;
        texture["status"] = material.alphaChannel ? TextureStatusAlpha : TextureStatusPlain;
        f["texture"] = texture;
    }
}

// The surface is looked up by its derived name: if absent, it is created; if found, its fields are
// overwritten. A failed read or modify still returns NoError with both flags false, which the
// caller counts as failed.
GSErrCode EnsureSketchUpSurface(const SketchUpMaterial& material, std::int32_t& surfaceIndex, bool& created,
                                bool& updated) {
    created = updated = false;
    API_Attribute surface;
    surface.header.typeID = API_MaterialID;
    surface.header.name = SketchUpSurfaceName(material.name);
    if (HostSearchAttribute(&surface.header) != NoError) {
        FillSurfaceFromSketchUpMaterial(material, surface);
        const GSErrCode err = HostCreateAttribute(&surface, nullptr);
        if (err == NoError) {
            surfaceIndex = surface.header.index;
            created = true;
        }
        return err;
    }
    surfaceIndex = surface.header.index;
    API_Attribute existing;
    if (ReadSurface(surfaceIndex, existing)) {
        FillSurfaceFromSketchUpMaterial(material, existing);
        updated = HostModifyAttribute(&existing, nullptr) == NoError;
    }
    return NoError;
}

GSErrCode CreateSketchUpSurfaces(const GS::Array<SketchUpMaterial>& materials, TriangleMesh& mesh,
                                 SurfaceCounts& counts) {
    counts = {};
    if (materials.IsEmpty())
        return NoError;
    std::map<std::int32_t, std::int32_t> surfaceOf;
    // k is 1-based because the mesh's material numbers, before the remap, are positions in
    // materials counted from 1.
    for (size_t k = 1; k <= materials.size(); ++k) {
        const SketchUpMaterial& material = materials[k - 1];
        std::int32_t index = 0;
        bool created = false, updated = false;
        if (EnsureSketchUpSurface(material, index, created, updated) != NoError) {
            ++counts.failed;
            continue;
        }
        if (created)
            ++counts.created;
        else if (updated)
            ++counts.updated;
        else
            ++counts.failed;
        // A surface that was found but not updated is still mapped, so its triangles use the
        // existing surface.
        surfaceOf[static_cast<std::int32_t>(k)] = index;
        API_Attribute surface;
        // The surface is read back so that the host's textureMissing flag can be counted.
        if (material.textured && ReadSurface(index, surface) && surface.fields["textureMissing"].AsBool(false))
            ++counts.texturesNotLoaded;
    }
    // Resizing pads missing entries with -1. For example, materials {1,2,0} with surfaceOf {1:57}
    // become {57,-1,-1}.
    mesh.materials.resize(mesh.triangles.size(), -1);
    for (auto& m : mesh.materials) {
        const auto found = surfaceOf.find(m);
        m = found != surfaceOf.end() ? found->second : -1;
    }
    return NoError;
}

std::map<std::int32_t, PreviewColour> SurfaceColours(const std::set<std::int32_t>& surfaceIndices) {
    std::map<std::int32_t, PreviewColour> colours;
    for (const std::int32_t index : surfaceIndices) {
        API_Attribute surface;
        // A missing colour component defaults to 0.7, which gives 0.7·255 + 0.5 = 179.
        if (index < 1 || !ReadSurface(index, surface))
            continue;
        const Host::Value& rgb = surface.fields["surfaceRGB"];
        colours[index] =
            PreviewColour{UnitToColourByte(rgb.At(0).AsNumber(0.7)), UnitToColourByte(rgb.At(1).AsNumber(0.7)),
                          UnitToColourByte(rgb.At(2).AsNumber(0.7))};
    }
    return colours;
}

std::map<std::int32_t, PreviewColour> MeshSurfaceColours(const TriangleMesh& mesh) {
    return SurfaceColours(TriangleSurfaceIndices(mesh));
}

std::map<std::int32_t, SurfaceTexture> MeshSurfaceTextures(const TriangleMesh& mesh, std::int32_t maxImageSize) {
    std::map<std::int32_t, SurfaceTexture> textures;
    // A surface is skipped when it has no texture object, an empty file, textureMissing set, or an
    // image that fails to load. Alpha cutting is on when the status bits ask for it or the image's
    // measured alpha calls for it.
    for (const std::int32_t index : TriangleSurfaceIndices(mesh)) {
        API_Attribute surface;
        if (index < 1 || !ReadSurface(index, surface))
            continue;
        const Host::Value& texture = surface.fields["texture"];
        const std::string file = texture["file"].AsString();
        if (!texture.IsObject() || file.empty() || surface.fields["textureMissing"].AsBool(false))
            continue;
        SurfaceTexture entry;
        if (LoadImageFile(std::filesystem::path(file), maxImageSize, entry.image) != NoError)
            continue;
        const double x = texture["xSize"].AsNumber(0), y = texture["ySize"].AsNumber(0);
        entry.sizeU = x > 0 ? x : 1.0;
        entry.sizeV = y > 0 ? y : 1.0;
        entry.alphaCut = AlphaCutFlags(texture["status"].AsInt(0)) || MeasureAlpha(entry.image).useAlphaCut;
        textures[index] = std::move(entry);
    }
    return textures;
}

} // namespace Kandelor::Archicad
