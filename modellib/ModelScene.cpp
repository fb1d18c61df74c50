// Assimp's scene turned into entity lists: nodes with meshes become component instances (their meshes' triangles
// the definition's faces), nodes without become groups; the root carries the unit, the axis turn to z up and the
// change to inches.

#include "ModelScene.hpp"

#include <assimp/BaseImporter.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <sstream>

namespace Kandelor::ModelLibrary {

namespace {

constexpr double InchesPerMetre = 1.0 / 0.0254;

// An Assimp stream over bytes read whole.
class MemoryStream : public Assimp::IOStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || position >= bytes.size())
            return 0;
        const size_t items = std::min(count, (bytes.size() - position) / size);
        std::memcpy(buffer, bytes.data() + position, items * size);
        position += items * size;
        return items;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t target = 0;
        if (origin == aiOrigin_SET)
            target = offset;
        else if (origin == aiOrigin_CUR)
            target = position + offset;
        else if (origin == aiOrigin_END)
            target = bytes.size() - std::min(offset, bytes.size());
        else
            return aiReturn_FAILURE;
        if (target > bytes.size())
            return aiReturn_FAILURE;
        position = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return position; }
    size_t FileSize() const override { return bytes.size(); }
    void Flush() override {}

private:
    std::vector<std::uint8_t> bytes;
    size_t position = 0;
};

// Opens only regular files inside the model's folder (the model itself, its MTL, buffers and the like), read whole
// under the size limit; nothing is ever written.
class FolderFileSystem : public Assimp::IOSystem {
public:
    explicit FolderFileSystem(std::filesystem::path folder) : folder(std::move(folder)) {}
    bool Exists(const char* file) const override {
        std::filesystem::path path;
        if (!Resolve(file, path))
            return false;
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (mode == nullptr || mode[0] != 'r')
            return nullptr;
        std::filesystem::path path;
        if (!Resolve(file, path))
            return nullptr;
        std::vector<std::uint8_t> bytes;
        if (ReadRegularFile(path, MaxModelFileBytes, bytes) != SU_OK)
            return nullptr;
        return new MemoryStream(std::move(bytes));
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    bool Resolve(const char* file, std::filesystem::path& path) const {
        if (file == nullptr)
            return false;
        return ResolveModelRelativePath(folder, std::string(file), path) == SU_OK;
    }
    std::filesystem::path folder;
};

SUTransformation ToColumnOrder(const aiMatrix4x4& m) {
    // Assimp's matrices are row-major with the translation in a4, b4, c4.
    const double values[16] = {m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2,
                               m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4};
    SUTransformation t{};
    std::memcpy(t.values, values, sizeof values);
    return t;
}

bool FiniteMatrix(const aiMatrix4x4& m) {
    const float* p = &m.a1;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

SUColor ColourBytes(const aiColor4D& c) {
    auto byte = [](float v) {
        if (!(v >= 0.0f))
            return static_cast<unsigned char>(0);
        return static_cast<unsigned char>(std::lround(std::min(1.0f, v) * 255.0f));
    };
    return SUColor{byte(c.r), byte(c.g), byte(c.b), 255};
}

std::string LastNameElement(const std::string& name) {
    std::string text = name;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    const auto slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

class Builder {
public:
    Builder(Model& model, const std::filesystem::path& folder) : model(model), folder(folder) {}

    void Materials(const aiScene& scene) {
        for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
            auto material = std::make_unique<Material>();
            const aiMaterial* source = scene.mMaterials[i];
            if (source == nullptr) {
                model.materials.push_back(std::move(material));
                continue;
            }
            aiString name;
            if (source->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
                material->name.assign(name.C_Str(), name.length);
            aiColor4D colour(0.8f, 0.8f, 0.8f, 1.0f);
            if (source->Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS ||
                source->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS)
                material->colour = ColourBytes(colour);
            float opacity = 1.0f;
            if (source->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && std::isfinite(opacity))
                material->opacity = std::clamp(static_cast<double>(opacity), 0.0, 1.0);
            else if (std::isfinite(colour.a) && colour.a < 1.0f)
                material->opacity = std::clamp(static_cast<double>(colour.a), 0.0, 1.0);
            aiString path;
            if (source->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
                source->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS)
                material->texture = MakeTexture(scene, std::string(path.C_Str(), path.length), material->name);
            model.materials.push_back(std::move(material));
        }
    }

    Texture* MakeTexture(const aiScene& scene, const std::string& name, const std::string& materialName) {
        auto texture = std::make_unique<Texture>();
        if (const aiTexture* embedded = scene.GetEmbeddedTexture(name.c_str())) {
            // Compressed images only (mHeight 0: mWidth bytes of a PNG, JPEG...); raw texel arrays are left out.
            if (embedded->mHeight != 0 || embedded->pcData == nullptr || embedded->mWidth == 0 ||
                embedded->mWidth > MaxTextureFileBytes)
                return nullptr;
            const auto* data = reinterpret_cast<const std::uint8_t*>(embedded->pcData);
            texture->bytes.assign(data, data + embedded->mWidth);
            std::string hint(embedded->achFormatHint, strnlen(embedded->achFormatHint, sizeof embedded->achFormatHint));
            const std::string own = LastNameElement(embedded->mFilename.C_Str());
            texture->fileName = !own.empty() && own.find('.') != std::string::npos
                                    ? own
                                    : (materialName.empty() ? std::string("textura") : materialName) + "." +
                                          (hint.empty() ? std::string("png") : hint);
            ImageHeaderSize(texture->bytes, texture->width, texture->height, texture->alpha);
        } else {
            texture->fileName = LastNameElement(name);
            texture->problem = ResolveModelRelativePath(folder, name, texture->file);
            if (texture->problem == SU_OK) {
                std::vector<std::uint8_t> head;
                // The header is enough for the size; a file that is missing is found out when written.
                if (ReadRegularFile(texture->file, MaxTextureFileBytes, head) == SU_OK)
                    ImageHeaderSize(head, texture->width, texture->height, texture->alpha);
            }
        }
        model.textures.push_back(std::move(texture));
        return model.textures.back().get();
    }

    bool Node(const aiScene& scene, const aiNode& node, Entities& into, std::size_t depth, bool root) {
        if (depth > MaxNodeDepth)
            return true;
        if (!FiniteMatrix(node.mTransformation))
            return false;
        Entities* entities = nullptr;
        if (node.mNumMeshes > 0) {
            auto definition = std::make_unique<Definition>();
            auto instance = std::make_unique<Instance>();
            instance->transform = ToColumnOrder(node.mTransformation);
            instance->definition = definition.get();
            entities = &definition->entities;
            into.instances.push_back(instance.get());
            model.definitions.push_back(std::move(definition));
            model.instances.push_back(std::move(instance));
            for (unsigned i = 0; i < node.mNumMeshes; ++i) {
                if (node.mMeshes[i] >= scene.mNumMeshes)
                    return false;
                if (!Faces(scene, *scene.mMeshes[node.mMeshes[i]], *entities))
                    return false;
            }
        } else {
            auto group = std::make_unique<Group>();
            group->transform = root ? rootTransform : ToColumnOrder(node.mTransformation);
            entities = &group->entities;
            into.groups.push_back(group.get());
            model.groups.push_back(std::move(group));
        }
        if (root && node.mNumMeshes > 0)
            into.instances.back()->transform = rootTransform;
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            if (node.mChildren[i] != nullptr && !Node(scene, *node.mChildren[i], *entities, depth + 1, false))
                return false;
        return true;
    }

    bool Faces(const aiScene& scene, const aiMesh& mesh, Entities& into) {
        if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh.mVertices == nullptr)
            return true;
        Material* material =
            mesh.mMaterialIndex < model.materials.size() ? model.materials[mesh.mMaterialIndex].get() : nullptr;
        if (totalFaces + mesh.mNumFaces > MaxModelFaces)
            return false;
        totalFaces += mesh.mNumFaces;
        into.faces.reserve(into.faces.size() + mesh.mNumFaces);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            if (mesh.mFaces[f].mNumIndices != 3)
                continue;
            auto face = std::make_unique<Face>();
            face->mesh = &mesh;
            face->index = f;
            face->material = material;
            into.faces.push_back(face.get());
            model.faces.push_back(std::move(face));
        }
        return true;
    }

    SUTransformation rootTransform{};

private:
    Model& model;
    std::filesystem::path folder;
    std::size_t totalFaces = 0;
};

// Only the readers of the formats we offer stay registered, so that a file's content cannot lead Assimp to any of
// its other readers. Left out after fuzzing: PLY (hangs, crashes) and FBX (a damaged binary file ends the process
// through an assertion).
void KeepOfferedReaders(Assimp::Importer& importer) {
    static const std::set<std::string> offered{"dae", "obj", "gltf", "glb", "3ds", "stl"};
    std::vector<Assimp::BaseImporter*> others;
    for (size_t i = 0; i < importer.GetImporterCount(); ++i) {
        const aiImporterDesc* description = importer.GetImporterInfo(i);
        bool keep = false;
        if (description != nullptr && description->mFileExtensions != nullptr) {
            std::istringstream extensions(description->mFileExtensions);
            std::string extension;
            while (extensions >> extension)
                keep = keep || offered.count(extension) != 0;
        }
        if (!keep)
            others.push_back(importer.GetImporter(i));
    }
    for (Assimp::BaseImporter* reader : others)
        if (importer.UnregisterLoader(reader) == aiReturn_SUCCESS)
            delete reader;
}

} // namespace

SUResult LoadModel(const std::filesystem::path& file, std::unique_ptr<Model>& result) {
    result.reset();
    std::error_code ec;
    // The canonical path: the folder its MTL, buffers and images are looked up in is the real file's, also when
    // it is reached through a link or a ".." element.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    if (ec)
        return SU_ERROR_FILE_NOT_FOUND;
    const auto status = std::filesystem::status(absolute, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return SU_ERROR_FILE_NOT_FOUND;
    if (std::filesystem::file_size(absolute, ec) > MaxModelFileBytes || ec)
        return SU_ERROR_TOO_LARGE;
    const std::filesystem::path folder = absolute.parent_path();

    auto importer = std::make_shared<Assimp::Importer>();
    KeepOfferedReaders(*importer);
    importer->SetIOHandler(new FolderFileSystem(folder));
    // Indices are checked and polygons triangulated; points and lines stay in their meshes and are skipped when
    // the faces are made. (Sorting by primitive type is left out: it crashes on some damaged PLY files.)
    const aiScene* scene =
        importer->ReadFile(absolute.string(), aiProcess_ValidateDataStructure | aiProcess_Triangulate);
    // The importer keeps what stopped it: memory that ran out is passed on as such, not as an unreadable file.
    if (scene == nullptr && importer->GetException()) {
        try {
            std::rethrow_exception(importer->GetException());
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
        }
    }
    if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return SU_ERROR_UNREADABLE;

    auto model = std::make_unique<Model>();
    // The importer owns the scene; the model keeps both alive together.
    model->scene = std::shared_ptr<const aiScene>(importer, scene);
    Builder builder(*model, folder);
    builder.Materials(*scene);
    // Assimp's scenes are y up in file units; ours are z up in inches. OBJ and STL carry no axis of their own:
    // they keep the file's axes, and the caller turns them as the user says (STL is z up in practice, OBJ most
    // often y up).
    const double scale = InchesPerMetre;
    std::string extension = absolute.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool ownAxes = extension == ".obj" || extension == ".stl";
    aiMatrix4x4 zUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    if (ownAxes)
        zUp = aiMatrix4x4();
    aiMatrix4x4 scaling;
    aiMatrix4x4::Scaling(aiVector3D(static_cast<float>(scale)), scaling);
    builder.rootTransform = ToColumnOrder(scaling * zUp * scene->mRootNode->mTransformation);
    if (!builder.Node(*scene, *scene->mRootNode, model->root, 0, true))
        return SU_ERROR_INVALID_DATA;
    result = std::move(model);
    return SU_OK;
}

SUResult FillMeshHelper(const Face& face, MeshHelper& helper) {
    const aiMesh& mesh = *face.mesh;
    if (face.index >= mesh.mNumFaces)
        return SU_ERROR_INVALID_DATA;
    const aiFace& f = mesh.mFaces[face.index];
    if (f.mNumIndices != 3 || f.mIndices == nullptr)
        return SU_ERROR_INVALID_DATA;
    const aiVector3D* uv = mesh.mTextureCoords[0];
    helper.hasStq = uv != nullptr;
    for (int k = 0; k < 3; ++k) {
        const unsigned v = f.mIndices[k];
        if (v >= mesh.mNumVertices)
            return SU_ERROR_INVALID_DATA;
        const aiVector3D& p = mesh.mVertices[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return SU_ERROR_INVALID_DATA;
        helper.vertices[k] = SUPoint3D{p.x, p.y, p.z};
        if (uv != nullptr) {
            const aiVector3D& t = uv[v];
            helper.stq[k] = SUPoint3D{std::isfinite(t.x) ? t.x : 0.0, std::isfinite(t.y) ? t.y : 0.0, 1.0};
        }
    }
    return SU_OK;
}

} // namespace Kandelor::ModelLibrary
