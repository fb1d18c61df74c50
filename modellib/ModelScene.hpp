#pragma once
// The model as the library hands it out: entity lists of faces, groups and component instances over the meshes
// Assimp read. Everything is owned by one Model and lives until it is released.

#include "ModelApi.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct aiScene;
struct aiMesh;

namespace Kandelor::ModelLibrary {

// Limits on what a model file may make us hold; above them the file is refused.
inline constexpr std::uintmax_t MaxModelFileBytes = 512ull << 20;
inline constexpr std::uintmax_t MaxTextureFileBytes = 64ull << 20;
inline constexpr std::size_t MaxModelFaces = 20'000'000;
inline constexpr std::size_t MaxNodeDepth = 256;

struct Texture {
    std::filesystem::path file;      // external image (empty for an embedded one)
    std::vector<std::uint8_t> bytes; // embedded image
    std::string fileName;            // last element of the name the model gives
    SUResult problem = SU_OK;        // why the image cannot be had (refused or missing path)
    std::size_t width = 0, height = 0;
    bool alpha = false;
};

struct Material {
    std::string name;
    SUColor colour{200, 200, 200, 255};
    double opacity = 1.0;
    Texture* texture = nullptr;
};

struct Face {
    const aiMesh* mesh = nullptr;
    std::uint32_t index = 0; // face of the mesh (a triangle)
    Material* material = nullptr;
};

struct Definition;

struct Entities {
    std::vector<Face*> faces;
    std::vector<struct Group*> groups;
    std::vector<struct Instance*> instances;
};

struct Group {
    SUTransformation transform{};
    Entities entities;
};

struct Definition {
    Entities entities;
};

struct Instance {
    SUTransformation transform{};
    Definition* definition = nullptr;
};

struct MeshHelper {
    SUPoint3D vertices[3]{};
    SUPoint3D stq[3]{};
    bool hasStq = false;
};

struct Model {
    std::shared_ptr<const aiScene> scene; // kept alive for the faces' meshes
    Entities root;
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::unique_ptr<Definition>> definitions;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Texture>> textures;
};

// Reads a model file; SU_OK and the model, or the reason it cannot be read.
SUResult LoadModel(const std::filesystem::path& file, std::unique_ptr<Model>& model);

// The first face's triangle in its entity list's coordinates; SU_ERROR_INVALID_DATA for indices out of range or
// coordinates that are not finite.
SUResult FillMeshHelper(const Face& face, MeshHelper& helper);

// Reads a whole regular file of at most maxBytes, never blocking on a FIFO or device.
SUResult ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::vector<std::uint8_t>& bytes);

// The path a model names (relative to its folder), resolved inside that folder; SU_ERROR_PATH_REFUSED for a ".."
// element or a link that leads out of it. An absolute name (also a Windows one, "C:\\...") is taken when it lies
// inside the folder, else by its last element there.
SUResult ResolveModelRelativePath(const std::filesystem::path& folder, const std::string& name,
                                  std::filesystem::path& resolved);

// Width, height and alpha of a PNG, JPEG, GIF, BMP or TGA image from its first bytes; false when not known.
bool ImageHeaderSize(const std::vector<std::uint8_t>& bytes, std::size_t& width, std::size_t& height, bool& alpha);

} // namespace Kandelor::ModelLibrary
