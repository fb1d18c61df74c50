// The C entry points. No exception leaves the library; a handle is checked for null, never for validity beyond
// that (handles come only from this library).

#include "ModelApi.h"
#include "ModelScene.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

using namespace Kandelor::ModelLibrary;

namespace {

int initialised = 0;

struct Text {
    std::string bytes;
};

template <class T> T* From(void* ptr) {
    return static_cast<T*>(ptr);
}

template <class Ref, class T>
SUResult CopyOut(const std::vector<T*>& items, std::size_t length, Ref out[], std::size_t* count) {
    if (count == nullptr || (length > 0 && out == nullptr))
        return SU_ERROR_NULL_OUTPUT;
    const std::size_t n = std::min(length, items.size());
    for (std::size_t i = 0; i < n; ++i)
        out[i].ptr = items[i];
    *count = n;
    return SU_OK;
}

template <class F> SUResult Guarded(F&& body) {
    if (initialised <= 0)
        return SU_ERROR_NOT_INITIALIZED;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return SU_ERROR_TOO_LARGE;
    } catch (...) {
        return SU_ERROR_GENERIC;
    }
}

template <class T> SUResult CountOf(SUEntitiesRef entities, std::vector<T*> Entities::*member, size_t* count) {
    return Guarded([&]() -> SUResult {
        if (entities.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (count == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *count = (From<Entities>(entities.ptr)->*member).size();
        return SU_OK;
    });
}

template <class Ref, class T>
SUResult ListOf(SUEntitiesRef entities, std::vector<T*> Entities::*member, size_t length, Ref out[], size_t* count) {
    return Guarded([&]() -> SUResult {
        if (entities.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return CopyOut(From<Entities>(entities.ptr)->*member, length, out, count);
    });
}

SUResult SetText(SUStringRef* text, const std::string& value) {
    if (text == nullptr || text->ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    From<Text>(text->ptr)->bytes = value;
    return SU_OK;
}

SUResult GetEntities(const Entities& entities, SUEntitiesRef* out) {
    if (out == nullptr)
        return SU_ERROR_NULL_OUTPUT;
    out->ptr = const_cast<Entities*>(&entities);
    return SU_OK;
}

SUResult NoMaterial(SUMaterialRef* material) {
    if (material == nullptr)
        return SU_ERROR_NULL_OUTPUT;
    material->ptr = nullptr;
    return SU_ERROR_NO_DATA;
}

} // namespace

extern "C" {

void SUInitialize(void) {
    ++initialised;
}

void SUTerminate(void) {
    if (initialised > 0)
        --initialised;
}

void SUGetAPIVersion(size_t* major, size_t* minor) {
    if (major != nullptr)
        *major = 1;
    if (minor != nullptr)
        *minor = 0;
}

SUResult SUModelCreateFromFile(SUModelRef* model, const char* path) {
    return Guarded([&]() -> SUResult {
        if (model == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        if (model->ptr != nullptr)
            return SU_ERROR_OVERWRITE_VALID;
        if (path == nullptr)
            return SU_ERROR_NULL_INPUT;
        std::unique_ptr<Model> loaded;
        const SUResult result = LoadModel(std::filesystem::path(path), loaded);
        if (result != SU_OK)
            return result;
        model->ptr = loaded.release();
        return SU_OK;
    });
}

SUResult SUModelRelease(SUModelRef* model) {
    if (model == nullptr || model->ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    delete From<Model>(model->ptr);
    model->ptr = nullptr;
    return SU_OK;
}

SUResult SUModelGetEntities(SUModelRef model, SUEntitiesRef* entities) {
    return Guarded([&]() -> SUResult {
        if (model.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return GetEntities(From<Model>(model.ptr)->root, entities);
    });
}

SUResult SUEntitiesGetNumFaces(SUEntitiesRef entities, size_t* count) {
    return CountOf(entities, &Entities::faces, count);
}

SUResult SUEntitiesGetFaces(SUEntitiesRef entities, size_t length, SUFaceRef faces[], size_t* count) {
    return ListOf(entities, &Entities::faces, length, faces, count);
}

SUResult SUEntitiesGetNumGroups(SUEntitiesRef entities, size_t* count) {
    return CountOf(entities, &Entities::groups, count);
}

SUResult SUEntitiesGetGroups(SUEntitiesRef entities, size_t length, SUGroupRef groups[], size_t* count) {
    return ListOf(entities, &Entities::groups, length, groups, count);
}

SUResult SUEntitiesGetNumInstances(SUEntitiesRef entities, size_t* count) {
    return CountOf(entities, &Entities::instances, count);
}

SUResult SUEntitiesGetInstances(SUEntitiesRef entities, size_t length, SUComponentInstanceRef instances[],
                                size_t* count) {
    return ListOf(entities, &Entities::instances, length, instances, count);
}

SUDrawingElementRef SUGroupToDrawingElement(SUGroupRef group) {
    return SUDrawingElementRef{group.ptr};
}

SUDrawingElementRef SUComponentInstanceToDrawingElement(SUComponentInstanceRef instance) {
    return SUDrawingElementRef{instance.ptr};
}

SUResult SUDrawingElementGetMaterial(SUDrawingElementRef element, SUMaterialRef* material) {
    return Guarded([&]() -> SUResult {
        if (element.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        // Materials of the files read here sit on meshes, never on nodes.
        return NoMaterial(material);
    });
}

SUResult SUGroupGetTransform(SUGroupRef group, SUTransformation* transform) {
    return Guarded([&]() -> SUResult {
        if (group.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (transform == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *transform = From<Group>(group.ptr)->transform;
        return SU_OK;
    });
}

SUResult SUGroupGetEntities(SUGroupRef group, SUEntitiesRef* entities) {
    return Guarded([&]() -> SUResult {
        if (group.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return GetEntities(From<Group>(group.ptr)->entities, entities);
    });
}

SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance, SUTransformation* transform) {
    return Guarded([&]() -> SUResult {
        if (instance.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (transform == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *transform = From<Instance>(instance.ptr)->transform;
        return SU_OK;
    });
}

SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance, SUComponentDefinitionRef* definition) {
    return Guarded([&]() -> SUResult {
        if (instance.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (definition == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        definition->ptr = From<Instance>(instance.ptr)->definition;
        return definition->ptr != nullptr ? SU_OK : SU_ERROR_NO_DATA;
    });
}

SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition, SUEntitiesRef* entities) {
    return Guarded([&]() -> SUResult {
        if (definition.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return GetEntities(From<Definition>(definition.ptr)->entities, entities);
    });
}

SUResult SUFaceGetFrontMaterial(SUFaceRef face, SUMaterialRef* material) {
    return Guarded([&]() -> SUResult {
        if (face.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (material == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        material->ptr = From<Face>(face.ptr)->material;
        return material->ptr != nullptr ? SU_OK : SU_ERROR_NO_DATA;
    });
}

SUResult SUFaceGetBackMaterial(SUFaceRef face, SUMaterialRef* material) {
    return Guarded([&]() -> SUResult {
        if (face.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return NoMaterial(material);
    });
}

SUResult SUMeshHelperCreate(SUMeshHelperRef* helper, SUFaceRef face) {
    return Guarded([&]() -> SUResult {
        if (helper == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        if (helper->ptr != nullptr)
            return SU_ERROR_OVERWRITE_VALID;
        if (face.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        auto made = std::make_unique<MeshHelper>();
        const SUResult result = FillMeshHelper(*From<Face>(face.ptr), *made);
        if (result != SU_OK)
            return result;
        helper->ptr = made.release();
        return SU_OK;
    });
}

SUResult SUMeshHelperRelease(SUMeshHelperRef* helper) {
    if (helper == nullptr || helper->ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    delete From<MeshHelper>(helper->ptr);
    helper->ptr = nullptr;
    return SU_OK;
}

SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef helper, size_t* count) {
    return Guarded([&]() -> SUResult {
        if (helper.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (count == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *count = 3;
        return SU_OK;
    });
}

SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef helper, size_t* count) {
    return Guarded([&]() -> SUResult {
        if (helper.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (count == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *count = 1;
        return SU_OK;
    });
}

SUResult SUMeshHelperGetVertices(SUMeshHelperRef helper, size_t length, SUPoint3D vertices[], size_t* count) {
    return Guarded([&]() -> SUResult {
        if (helper.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (count == nullptr || (length > 0 && vertices == nullptr))
            return SU_ERROR_NULL_OUTPUT;
        const std::size_t n = std::min<std::size_t>(length, 3);
        for (std::size_t i = 0; i < n; ++i)
            vertices[i] = From<MeshHelper>(helper.ptr)->vertices[i];
        *count = n;
        return SU_OK;
    });
}

SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef helper, size_t length, size_t indices[], size_t* count) {
    return Guarded([&]() -> SUResult {
        if (helper.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (count == nullptr || (length > 0 && indices == nullptr))
            return SU_ERROR_NULL_OUTPUT;
        const std::size_t n = std::min<std::size_t>(length, 3);
        for (std::size_t i = 0; i < n; ++i)
            indices[i] = i;
        *count = n;
        return SU_OK;
    });
}

SUResult SUMeshHelperGetFrontSTQCoords(SUMeshHelperRef helper, size_t length, SUPoint3D stq[], size_t* count) {
    return Guarded([&]() -> SUResult {
        if (helper.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (count == nullptr || (length > 0 && stq == nullptr))
            return SU_ERROR_NULL_OUTPUT;
        const MeshHelper& h = *From<MeshHelper>(helper.ptr);
        if (!h.hasStq)
            return SU_ERROR_NO_DATA;
        const std::size_t n = std::min<std::size_t>(length, 3);
        for (std::size_t i = 0; i < n; ++i)
            stq[i] = h.stq[i];
        *count = n;
        return SU_OK;
    });
}

SUResult SUStringCreate(SUStringRef* text) {
    if (text == nullptr)
        return SU_ERROR_NULL_OUTPUT;
    if (text->ptr != nullptr)
        return SU_ERROR_OVERWRITE_VALID;
    text->ptr = new (std::nothrow) Text();
    return text->ptr != nullptr ? SU_OK : SU_ERROR_TOO_LARGE;
}

SUResult SUStringRelease(SUStringRef* text) {
    if (text == nullptr || text->ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    delete From<Text>(text->ptr);
    text->ptr = nullptr;
    return SU_OK;
}

SUResult SUStringGetUTF8Length(SUStringRef text, size_t* length) {
    if (text.ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    if (length == nullptr)
        return SU_ERROR_NULL_OUTPUT;
    *length = From<Text>(text.ptr)->bytes.size();
    return SU_OK;
}

SUResult SUStringGetUTF8(SUStringRef text, size_t length, char* buffer, size_t* count) {
    if (text.ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    if (buffer == nullptr || count == nullptr)
        return SU_ERROR_NULL_OUTPUT;
    if (length == 0)
        return SU_ERROR_INSUFFICIENT_SIZE;
    const std::string& bytes = From<Text>(text.ptr)->bytes;
    const std::size_t n = std::min(length - 1, bytes.size());
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
    *count = n;
    return SU_OK;
}

SUResult SUMaterialGetName(SUMaterialRef material, SUStringRef* name) {
    return Guarded([&]() -> SUResult {
        if (material.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return SetText(name, From<Material>(material.ptr)->name);
    });
}

SUResult SUMaterialGetType(SUMaterialRef material, int* type) {
    return Guarded([&]() -> SUResult {
        if (material.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (type == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *type = From<Material>(material.ptr)->texture != nullptr ? SU_MATERIAL_TEXTURED : SU_MATERIAL_COLORED;
        return SU_OK;
    });
}

SUResult SUMaterialGetColor(SUMaterialRef material, SUColor* color) {
    return Guarded([&]() -> SUResult {
        if (material.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (color == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *color = From<Material>(material.ptr)->colour;
        return SU_OK;
    });
}

SUResult SUMaterialGetOpacity(SUMaterialRef material, double* opacity) {
    return Guarded([&]() -> SUResult {
        if (material.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (opacity == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *opacity = From<Material>(material.ptr)->opacity;
        return SU_OK;
    });
}

SUResult SUMaterialGetTexture(SUMaterialRef material, SUTextureRef* texture) {
    return Guarded([&]() -> SUResult {
        if (material.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (texture == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        texture->ptr = From<Material>(material.ptr)->texture;
        return texture->ptr != nullptr ? SU_OK : SU_ERROR_NO_DATA;
    });
}

SUResult SUTextureGetDimensions(SUTextureRef texture, size_t* width, size_t* height, double* sScale, double* tScale) {
    return Guarded([&]() -> SUResult {
        if (texture.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (width == nullptr || height == nullptr || sScale == nullptr || tScale == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        const Texture& t = *From<Texture>(texture.ptr);
        *width = t.width;
        *height = t.height;
        // The files read here map images by their own coordinates, without a size in the model.
        *sScale = 0.0;
        *tScale = 0.0;
        return SU_OK;
    });
}

SUResult SUTextureGetUseAlphaChannel(SUTextureRef texture, bool* alphaChannel) {
    return Guarded([&]() -> SUResult {
        if (texture.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        if (alphaChannel == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *alphaChannel = From<Texture>(texture.ptr)->alpha;
        return SU_OK;
    });
}

SUResult SUTextureGetFileName(SUTextureRef texture, SUStringRef* fileName) {
    return Guarded([&]() -> SUResult {
        if (texture.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return SetText(fileName, From<Texture>(texture.ptr)->fileName);
    });
}

SUResult SUTextureWriteToFile(SUTextureRef texture, const char* path) {
    return Guarded([&]() -> SUResult {
        if (texture.ptr == nullptr || path == nullptr)
            return SU_ERROR_NULL_INPUT;
        const Texture& t = *From<Texture>(texture.ptr);
        if (t.problem != SU_OK)
            return t.problem;
        std::vector<std::uint8_t> read;
        const std::vector<std::uint8_t>* bytes = &t.bytes;
        if (t.bytes.empty()) {
            const SUResult result = ReadRegularFile(t.file, MaxTextureFileBytes, read);
            if (result != SU_OK)
                return result;
            bytes = &read;
        }
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return SU_ERROR_WRITE_FAILED;
        std::size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        const bool closed = ::close(fd) == 0;
        if (done != bytes->size() || !closed) {
            ::unlink(path);
            return SU_ERROR_WRITE_FAILED;
        }
        return SU_OK;
    });
}

} // extern "C"
