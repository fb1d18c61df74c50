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
        return SU_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return SU_ERROR_GENERIC;
    }
}

// Runs body on the object behind a handle, once the library is initialised and the handle is set.
template <class T, class Ref, class F> SUResult WithHandle(Ref ref, F&& body) {
    return Guarded([&]() -> SUResult {
        if (ref.ptr == nullptr)
            return SU_ERROR_NULL_INPUT;
        return body(*From<T>(ref.ptr));
    });
}

template <class T, class Ref, class Out, class F> SUResult GetValue(Ref ref, Out* out, F&& value) {
    return WithHandle<T>(ref, [&](const T& object) -> SUResult {
        if (out == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        *out = value(object);
        return SU_OK;
    });
}

// A handle the object may lack: handed out as null with SU_ERROR_NO_DATA.
template <class T, class Ref, class OutRef, class F> SUResult GetRef(Ref ref, OutRef* out, F&& target) {
    return WithHandle<T>(ref, [&](const T& object) -> SUResult {
        if (out == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        out->ptr = target(object);
        return out->ptr != nullptr ? SU_OK : SU_ERROR_NO_DATA;
    });
}

// Makes a new object behind *out; load fills it and says whether it could.
template <class T, class Ref, class F> SUResult Create(Ref* out, const void* input, F&& load) {
    return Guarded([&]() -> SUResult {
        if (out == nullptr)
            return SU_ERROR_NULL_OUTPUT;
        if (out->ptr != nullptr)
            return SU_ERROR_OVERWRITE_VALID;
        if (input == nullptr)
            return SU_ERROR_NULL_INPUT;
        std::unique_ptr<T> made;
        const SUResult result = load(made);
        if (result != SU_OK)
            return result;
        out->ptr = made.release();
        return SU_OK;
    });
}

template <class T, class Ref> SUResult Release(Ref* ref) {
    if (ref == nullptr || ref->ptr == nullptr)
        return SU_ERROR_NULL_INPUT;
    delete From<T>(ref->ptr);
    ref->ptr = nullptr;
    return SU_OK;
}

// A mesh helper holds one triangle: up to three values, each taken by at(helper, corner).
template <class Out, class Has, class At>
SUResult CopyTriangle(SUMeshHelperRef helper, size_t length, Out out[], size_t* count, Has&& has, At&& at) {
    return WithHandle<MeshHelper>(helper, [&](const MeshHelper& h) -> SUResult {
        if (count == nullptr || (length > 0 && out == nullptr))
            return SU_ERROR_NULL_OUTPUT;
        if (!has(h))
            return SU_ERROR_NO_DATA;
        const std::size_t n = std::min<std::size_t>(length, 3);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = at(h, i);
        *count = n;
        return SU_OK;
    });
}

const auto Always = [](const MeshHelper&) { return true; };

template <class T> SUResult CountOf(SUEntitiesRef entities, std::vector<T*> Entities::*member, size_t* count) {
    return GetValue<Entities>(entities, count, [&](const Entities& e) { return (e.*member).size(); });
}

template <class Ref, class T>
SUResult ListOf(SUEntitiesRef entities, std::vector<T*> Entities::*member, size_t length, Ref out[], size_t* count) {
    return WithHandle<Entities>(entities, [&](const Entities& e) { return CopyOut(e.*member, length, out, count); });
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
    return Create<Model>(model, path,
                         [&](std::unique_ptr<Model>& made) { return LoadModel(std::filesystem::path(path), made); });
}

SUResult SUModelRelease(SUModelRef* model) {
    return Release<Model>(model);
}

SUResult SUModelGetEntities(SUModelRef model, SUEntitiesRef* entities) {
    return WithHandle<Model>(model, [&](const Model& m) { return GetEntities(m.root, entities); });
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
    return GetValue<Group>(group, transform, [](const Group& g) { return g.transform; });
}

SUResult SUGroupGetEntities(SUGroupRef group, SUEntitiesRef* entities) {
    return WithHandle<Group>(group, [&](const Group& g) { return GetEntities(g.entities, entities); });
}

SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance, SUTransformation* transform) {
    return GetValue<Instance>(instance, transform, [](const Instance& i) { return i.transform; });
}

SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance, SUComponentDefinitionRef* definition) {
    return GetRef<Instance>(instance, definition, [](const Instance& i) { return i.definition; });
}

SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition, SUEntitiesRef* entities) {
    return WithHandle<Definition>(definition, [&](const Definition& d) { return GetEntities(d.entities, entities); });
}

SUResult SUFaceGetFrontMaterial(SUFaceRef face, SUMaterialRef* material) {
    return GetRef<Face>(face, material, [](const Face& f) { return f.material; });
}

SUResult SUFaceGetBackMaterial(SUFaceRef face, SUMaterialRef* material) {
    return WithHandle<Face>(face, [&](const Face&) { return NoMaterial(material); });
}

SUResult SUMeshHelperCreate(SUMeshHelperRef* helper, SUFaceRef face) {
    return Create<MeshHelper>(helper, face.ptr, [&](std::unique_ptr<MeshHelper>& made) {
        made = std::make_unique<MeshHelper>();
        return FillMeshHelper(*From<Face>(face.ptr), *made);
    });
}

SUResult SUMeshHelperRelease(SUMeshHelperRef* helper) {
    return Release<MeshHelper>(helper);
}

SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef helper, size_t* count) {
    return GetValue<MeshHelper>(helper, count, [](const MeshHelper&) { return size_t{3}; });
}

SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef helper, size_t* count) {
    return GetValue<MeshHelper>(helper, count, [](const MeshHelper&) { return size_t{1}; });
}

SUResult SUMeshHelperGetVertices(SUMeshHelperRef helper, size_t length, SUPoint3D vertices[], size_t* count) {
    return CopyTriangle(helper, length, vertices, count, Always,
                        [](const MeshHelper& h, std::size_t i) { return h.vertices[i]; });
}

SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef helper, size_t length, size_t indices[], size_t* count) {
    return CopyTriangle(helper, length, indices, count, Always, [](const MeshHelper&, std::size_t i) { return i; });
}

SUResult SUMeshHelperGetFrontSTQCoords(SUMeshHelperRef helper, size_t length, SUPoint3D stq[], size_t* count) {
    return CopyTriangle(
        helper, length, stq, count, [](const MeshHelper& h) { return h.hasStq; },
        [](const MeshHelper& h, std::size_t i) { return h.stq[i]; });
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
    return Release<Text>(text);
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
    return WithHandle<Material>(material, [&](const Material& m) { return SetText(name, m.name); });
}

SUResult SUMaterialGetType(SUMaterialRef material, int* type) {
    return GetValue<Material>(material, type, [](const Material& m) {
        return m.texture != nullptr ? SU_MATERIAL_TEXTURED : SU_MATERIAL_COLORED;
    });
}

SUResult SUMaterialGetColor(SUMaterialRef material, SUColor* color) {
    return GetValue<Material>(material, color, [](const Material& m) { return m.colour; });
}

SUResult SUMaterialGetOpacity(SUMaterialRef material, double* opacity) {
    return GetValue<Material>(material, opacity, [](const Material& m) { return m.opacity; });
}

SUResult SUMaterialGetTexture(SUMaterialRef material, SUTextureRef* texture) {
    return GetRef<Material>(material, texture, [](const Material& m) { return m.texture; });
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
    return GetValue<Texture>(texture, alphaChannel, [](const Texture& t) { return t.alpha; });
}

SUResult SUTextureGetFileName(SUTextureRef texture, SUStringRef* fileName) {
    return WithHandle<Texture>(texture, [&](const Texture& t) { return SetText(fileName, t.fileName); });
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
