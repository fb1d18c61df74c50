/*
 * Reads a 3D model file into a TriangleMesh and a list of materials, through a model library
 * loaded at run time from the add-on's own folder and called only through function pointers.
 * ReadSketchUpModel checks the path, loads and binds the library once per folder, and runs
 * ReadWithLibrary through ReadModelInChild with the given limits. ReadWithLibrary walks the entity
 * tree recursively, faces first, then groups, then component instances, each with its composed
 * transform and inherited material, registering each distinct material once and writing its
 * texture into the texture folder. Per-triangle texture frames and scale samples are recorded
 * during the walk; afterwards texture sizes are estimated from area-weighted medians and pending
 * frames are divided by those sizes.
 */
#include "LightSources/SketchUpReader.hpp"

#include "LibraryParts/TriangleMesh.hpp"
#include "LightSources/ModelReadProcess.hpp"

#include "ModelApi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <set>

namespace Kandelor::Archicad {

namespace {

// Model coordinates and texture scales are in inches; TransformSketchUpPoint and the texture sizes
// convert with this.
constexpr double MetresPerInch = 0.0254;
// Counts the library reports are checked against these before anything is sized by them.
constexpr std::size_t MaxEntityCount = 50'000'000;
// 16,777,216 vertices or triangles per face at most; a face above it is counted but not read.
constexpr std::size_t MaxFaceVertices = 1u << 24;
// Bounds the recursion of WalkSketchUpEntities: entities at depth 65 and deeper are not read.
constexpr int32_t MaxDepth = 64;

// One pointer per library function, typed from the declarations in ModelApi.h and filled by
// BindAll; nothing calls the library except through these.
struct ModelApi {
    decltype(&SUInitialize) initialize = nullptr;
    decltype(&SUTerminate) terminate = nullptr;
    decltype(&SUGetAPIVersion) version = nullptr;
    decltype(&SUModelCreateFromFile) modelCreate = nullptr;
    decltype(&SUModelRelease) modelRelease = nullptr;
    decltype(&SUModelGetEntities) modelEntities = nullptr;
    decltype(&SUEntitiesGetNumFaces) numFaces = nullptr;
    decltype(&SUEntitiesGetFaces) faces = nullptr;
    decltype(&SUEntitiesGetNumGroups) numGroups = nullptr;
    decltype(&SUEntitiesGetGroups) groups = nullptr;
    decltype(&SUEntitiesGetNumInstances) numInstances = nullptr;
    decltype(&SUEntitiesGetInstances) instances = nullptr;
    decltype(&SUGroupToDrawingElement) groupElement = nullptr;
    decltype(&SUComponentInstanceToDrawingElement) instanceElement = nullptr;
    decltype(&SUDrawingElementGetMaterial) elementMaterial = nullptr;
    decltype(&SUGroupGetTransform) groupTransform = nullptr;
    decltype(&SUGroupGetEntities) groupEntities = nullptr;
    decltype(&SUComponentInstanceGetTransform) instanceTransform = nullptr;
    decltype(&SUComponentInstanceGetDefinition) instanceDefinition = nullptr;
    decltype(&SUComponentDefinitionGetEntities) definitionEntities = nullptr;
    decltype(&SUFaceGetFrontMaterial) frontMaterial = nullptr;
    decltype(&SUFaceGetBackMaterial) backMaterial = nullptr;
    decltype(&SUMeshHelperCreate) helperCreate = nullptr;
    decltype(&SUMeshHelperRelease) helperRelease = nullptr;
    decltype(&SUMeshHelperGetNumVertices) helperNumVertices = nullptr;
    decltype(&SUMeshHelperGetNumTriangles) helperNumTriangles = nullptr;
    decltype(&SUMeshHelperGetVertices) helperVertices = nullptr;
    decltype(&SUMeshHelperGetVertexIndices) helperIndices = nullptr;
    decltype(&SUMeshHelperGetFrontSTQCoords) helperStq = nullptr;
    decltype(&SUStringCreate) stringCreate = nullptr;
    decltype(&SUStringRelease) stringRelease = nullptr;
    decltype(&SUStringGetUTF8Length) stringLength = nullptr;
    decltype(&SUStringGetUTF8) stringUtf8 = nullptr;
    decltype(&SUMaterialGetName) materialName = nullptr;
    decltype(&SUMaterialGetType) materialType = nullptr;
    decltype(&SUMaterialGetColor) materialColour = nullptr;
    decltype(&SUMaterialGetOpacity) materialOpacity = nullptr;
    decltype(&SUMaterialGetTexture) materialTexture = nullptr;
    decltype(&SUTextureGetDimensions) textureDimensions = nullptr;
    decltype(&SUTextureGetUseAlphaChannel) textureAlpha = nullptr;
    decltype(&SUTextureGetFileName) textureFileName = nullptr;
    decltype(&SUTextureWriteToFile) textureWrite = nullptr;
};

// Process-wide; tried and folder record the last attempt so a failed load is not retried for the
// same folder, and loaded is true only when every function was bound.
struct LibraryState {
    bool tried = false;
    bool loaded = false;
    std::filesystem::path folder;
    void* handle = nullptr;
    ModelApi api;
};

LibraryState& Library() {
    static LibraryState state;
    return state;
}

// Looks the symbol up and casts it to the pointer type; false when the library does not export it.
template <class F> bool Bind(void* handle, const char* name, F& target) {
    target = reinterpret_cast<F>(dlsym(handle, name));
    return target != nullptr;
}

// The && chain stops at the first missing symbol; the partly filled api is then dropped by the
// caller.
bool BindAll(void* h, ModelApi& a) {
    return Bind(h, "SUInitialize", a.initialize) && Bind(h, "SUTerminate", a.terminate) &&
           Bind(h, "SUGetAPIVersion", a.version) && Bind(h, "SUModelCreateFromFile", a.modelCreate) &&
           Bind(h, "SUModelRelease", a.modelRelease) && Bind(h, "SUModelGetEntities", a.modelEntities) &&
           Bind(h, "SUEntitiesGetNumFaces", a.numFaces) && Bind(h, "SUEntitiesGetFaces", a.faces) &&
           Bind(h, "SUEntitiesGetNumGroups", a.numGroups) && Bind(h, "SUEntitiesGetGroups", a.groups) &&
           Bind(h, "SUEntitiesGetNumInstances", a.numInstances) && Bind(h, "SUEntitiesGetInstances", a.instances) &&
           Bind(h, "SUGroupToDrawingElement", a.groupElement) &&
           Bind(h, "SUComponentInstanceToDrawingElement", a.instanceElement) &&
           Bind(h, "SUDrawingElementGetMaterial", a.elementMaterial) &&
           Bind(h, "SUGroupGetTransform", a.groupTransform) && Bind(h, "SUGroupGetEntities", a.groupEntities) &&
           Bind(h, "SUComponentInstanceGetTransform", a.instanceTransform) &&
           Bind(h, "SUComponentInstanceGetDefinition", a.instanceDefinition) &&
           Bind(h, "SUComponentDefinitionGetEntities", a.definitionEntities) &&
           Bind(h, "SUFaceGetFrontMaterial", a.frontMaterial) && Bind(h, "SUFaceGetBackMaterial", a.backMaterial) &&
           Bind(h, "SUMeshHelperCreate", a.helperCreate) && Bind(h, "SUMeshHelperRelease", a.helperRelease) &&
           Bind(h, "SUMeshHelperGetNumVertices", a.helperNumVertices) &&
           Bind(h, "SUMeshHelperGetNumTriangles", a.helperNumTriangles) &&
           Bind(h, "SUMeshHelperGetVertices", a.helperVertices) &&
           Bind(h, "SUMeshHelperGetVertexIndices", a.helperIndices) &&
           Bind(h, "SUMeshHelperGetFrontSTQCoords", a.helperStq) && Bind(h, "SUStringCreate", a.stringCreate) &&
           Bind(h, "SUStringRelease", a.stringRelease) && Bind(h, "SUStringGetUTF8Length", a.stringLength) &&
           Bind(h, "SUStringGetUTF8", a.stringUtf8) && Bind(h, "SUMaterialGetName", a.materialName) &&
           Bind(h, "SUMaterialGetType", a.materialType) && Bind(h, "SUMaterialGetColor", a.materialColour) &&
           Bind(h, "SUMaterialGetOpacity", a.materialOpacity) && Bind(h, "SUMaterialGetTexture", a.materialTexture) &&
           Bind(h, "SUTextureGetDimensions", a.textureDimensions) &&
           Bind(h, "SUTextureGetUseAlphaChannel", a.textureAlpha) &&
           Bind(h, "SUTextureGetFileName", a.textureFileName) && Bind(h, "SUTextureWriteToFile", a.textureWrite);
}

// State shared by every step of one read. handles lists the material handle of each registered
// material in the same order as model.materials, so a handle at position i is material i + 1;
// texture samples and pending frames are keyed by that 1-based index.
struct ReadContext {
    const ModelApi& api;
    TriangleMesh& mesh;
    SketchUpModel& model;
    std::filesystem::path textureFolder;
    std::vector<void*> handles; // position + 1 is the material index; the default material has none
    std::set<std::string> baseNames;
    // Texture scale samples from faces whose front material is their own.
    std::map<int32_t, std::vector<TextureScaleSample>> ownSamples;
    // Samples from faces that took their material from a container, their back or the default.
    std::map<int32_t, std::vector<TextureScaleSample>> otherSamples;
    // Triangles whose texture frames are still in metres and wait for ScaleTextureCoordinates.
    std::map<int32_t, std::vector<size_t>> pending;
    // 0 until DefaultSketchUpMaterial first creates the default.
    int32_t defaultMaterial = 0;
    std::set<std::string> names; // material names handed out: each becomes one surface
};

// A length of 0 or above 1 MiB gives an empty string; the buffer has one byte more for the
// terminator, and the result is cut to at most length bytes, so length 5 with count 5 gives 5
// bytes.
std::string SketchUpStringText(const ModelApi& api, SUStringRef text) {
    size_t length = 0;
    if (api.stringLength(text, &length) != SU_OK || length == 0 || length > (1u << 20))
        return {};
    std::string bytes(length + 1, '\0');
    size_t count = 0;
    if (api.stringUtf8(text, bytes.size(), bytes.data(), &count) != SU_OK)
        return {};
    bytes.resize(std::min(count, length));
    return bytes;
}

// The string is released whether or not get succeeded.
std::string SketchUpTextOf(const ModelApi& api, SUResult (*get)(SUMaterialRef, SUStringRef*), SUMaterialRef owner) {
    SUStringRef text{nullptr};
    if (api.stringCreate(&text) != SU_OK)
        return {};
    std::string result;
    if (get(owner, &text) == SU_OK)
        result = SketchUpStringText(api, text);
    api.stringRelease(&text);
    return result;
}

std::string TextureFileNameOf(const ModelApi& api, SUTextureRef texture) {
    SUStringRef text{nullptr};
    if (api.stringCreate(&text) != SU_OK)
        return {};
    std::string result;
    if (api.textureFileName(texture, &text) == SU_OK)
        result = SketchUpStringText(api, text);
    api.stringRelease(&text);
    return result;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Created once, on first need; a null handle is pushed with it so handles stays aligned with
// materials, and its index is the count after the push.
int32_t DefaultSketchUpMaterial(ReadContext& context) {
    if (context.defaultMaterial != 0)
        return context.defaultMaterial;
    SketchUpMaterial material;
    material.name = GS::UniString("Padrao SketchUp");
    material.red = material.green = material.blue = 240;
    material.colourOnly = true;
    context.model.materials.push_back(material);
    context.handles.push_back(nullptr);
    context.defaultMaterial = static_cast<int32_t>(context.model.materials.size());
    return context.defaultMaterial;
}

// The texture's s and t scales become its size in metres as 0.0254 / s: s = 0.1 gives 0.254 m. The
// file is written into the texture folder under a name from the material; on any write failure a
// warning is recorded and textured stays false, so the material keeps its colour only.
void WriteTexture(ReadContext& context, SUTextureRef texture, SketchUpMaterial& material, int32_t index,
                  const std::string& name) {
    const ModelApi& api = context.api;
    size_t width = 0, height = 0;
    double s = 1.0, t = 1.0;
    if (api.textureDimensions(texture, &width, &height, &s, &t) == SU_OK) {
        if (s > 1e-12)
            material.textureWidth = MetresPerInch / s;
        if (t > 1e-12)
            material.textureHeight = MetresPerInch / t;
    }
    bool alpha = false;
    if (api.textureAlpha(texture, &alpha) == SU_OK)
        material.alphaChannel = alpha;
    const std::string ownName = TextureFileNameOf(api, texture);
    const std::string extension = SketchUpTextureExtension(ownName);
    // Distinct names can map to one base: "Oak 1" and "Oak?1" both give SKP_Oak_1, so the second
    // gets its index appended, e.g. SKP_Oak_1_5.
    std::string base = SketchUpTextureBaseName(name);
    if (context.baseNames.count(base) != 0)
        base += std::string("_") + std::to_string(index);
    else
        context.baseNames.insert(base);
    // The extension follows the texture's own file name, or png.
    const std::filesystem::path target = context.textureFolder / (base + "." + extension);
    const SUResult result = api.textureWrite(texture, target.string().c_str());
    if (result == SU_OK) {
        material.textureFile = IO::Location(target);
        material.textured = true;
        return;
    }
    const std::string shown = ownName.empty() ? std::string("(sem nome)") : ownName;
    if (result == SU_ERROR_PATH_REFUSED)
        context.model.warnings.push_back("textura " + Quoted(shown) + " do material " + Quoted(name) +
                                         " recusada: o modelo a procura fora da propria pasta - o material fica so "
                                         "com a cor.");
    else if (result == SU_ERROR_FILE_NOT_FOUND)
        context.model.warnings.push_back("textura " + Quoted(shown) + " do material " + Quoted(name) +
                                         " nao encontrada na pasta do modelo - o material fica so com a cor.");
    else if (result == SU_ERROR_TOO_LARGE)
        context.model.warnings.push_back("textura " + Quoted(shown) + " do material " + Quoted(name) +
                                         " grande demais para ser lida - o material fica so com a cor.");
    else
        context.model.warnings.push_back("textura " + Quoted(shown) + " do material " + Quoted(name) +
                                         " nao pode ser gravada (codigo " + std::to_string(result) +
                                         ") - o material fica so com a cor.");
}

// A null handle gives 0. A handle already seen returns its position + 1; a new one gets index =
// materials + 1, is filled (its texture written under that index) and pushed with its handle at
// the end, keeping both lists aligned.
int32_t RegisterSketchUpMaterial(ReadContext& context, SUMaterialRef handle) {
    if (handle.ptr == nullptr)
        return 0;
    const auto known = std::find(context.handles.begin(), context.handles.end(), handle.ptr);
    if (known != context.handles.end())
        return static_cast<int32_t>(known - context.handles.begin()) + 1;
    const ModelApi& api = context.api;
    const int32_t index = static_cast<int32_t>(context.model.materials.size()) + 1;
    SketchUpMaterial material;
    std::string name = SketchUpTextOf(api, api.materialName, handle);
    if (name.empty())
        name = "SketchUp " + std::to_string(index);
    // Names need not be unique in a model file; two materials of one name would collapse into one surface.
    if (!context.names.insert(name).second) {
        const std::string taken = name;
        // The suffix starts at the material's own index and counts up until free: a third material
        // named "Metal" when "Metal" is taken tries "Metal_3", then "Metal_4".
        std::int64_t suffix = index;
        do
            name = taken + "_" + std::to_string(suffix++);
        while (!context.names.insert(name).second);
    }
    material.name = GS::UniString(name.c_str(), GS::CC_UTF8);
    int type = 0;
    if (api.materialType(handle, &type) == SU_OK)
        material.colourOnly = type == 0;
    SUColor colour{};
    if (api.materialColour(handle, &colour) == SU_OK) {
        material.red = colour.red;
        material.green = colour.green;
        material.blue = colour.blue;
    }
    double opacity = 1.0;
    // Opacity becomes a rounded transparency percent: 0.25 gives (1 - 0.25) × 100 + 0.5 = 75.5,
    // truncated to 75. A non-finite opacity leaves the default.
    if (api.materialOpacity(handle, &opacity) == SU_OK && std::isfinite(opacity))
        material.transparency = static_cast<int16_t>(std::trunc((1.0 - std::clamp(opacity, 0.0, 1.0)) * 100 + 0.5));
    SUTextureRef texture{nullptr};
    if (api.materialTexture(handle, &texture) == SU_OK && texture.ptr != nullptr)
        WriteTexture(context, texture, material, index, name);
    context.model.materials.push_back(material);
    context.handles.push_back(handle.ptr);
    return index;
}

// Tries the face's front material, then the material inherited from its containers, then its back
// material, then the default; own is true only for the front, and every face without one is
// counted.
int32_t SketchUpFaceMaterial(ReadContext& context, SUFaceRef face, SUMaterialRef inherited, bool& own) {
    SUMaterialRef front{nullptr};
    own = context.api.frontMaterial(face, &front) == SU_OK && front.ptr != nullptr;
    if (own)
        return RegisterSketchUpMaterial(context, front);
    ++context.model.facesWithoutOwnMaterial;
    if (inherited.ptr != nullptr)
        return RegisterSketchUpMaterial(context, inherited);
    SUMaterialRef back{nullptr};
    if (context.api.backMaterial(face, &back) == SU_OK && back.ptr != nullptr)
        return RegisterSketchUpMaterial(context, back);
    return DefaultSketchUpMaterial(context);
}

// For each triangle, STQ divided by Q gives UV, and inverting the triangle's 2×2 UV matrix gives
// tu and tv, the 3D change per unit of u and v; their lengths are metres per texture unit. With
// edges (1,0,0) and (0,1,0) m and UVs (0,0), (2,0), (0,2): det = 4, tu = (0.5,0,0), so u repeats
// every 0.5 m.
void AddSketchUpTextureFrames(ReadContext& context, SUMeshHelperRef helper, size_t vertexBase, size_t triangleBase,
                              const std::vector<size_t>& indices, size_t vertexCount, int32_t materialIndex, bool own) {
    const SketchUpMaterial& material = context.model.materials[static_cast<size_t>(materialIndex - 1)];
    std::vector<SUPoint3D> stq(vertexCount);
    size_t got = 0;
    // Needs a coordinate for every vertex of the face and at least one triangle; the indices are
    // face-local.
    if (context.api.helperStq(helper, vertexCount, stq.data(), &got) != SU_OK || got < vertexCount ||
        indices.size() < 3)
        return;
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const size_t ia = indices[k], ib = indices[k + 1], ic = indices[k + 2];
        // A Q near zero would make the division blow up.
        if (ia >= got || ib >= got || ic >= got)
            continue;
        if (std::abs(stq[ia].z) < 1e-12 || std::abs(stq[ib].z) < 1e-12 || std::abs(stq[ic].z) < 1e-12)
            continue;
        double uA = stq[ia].x / stq[ia].z, vA = stq[ia].y / stq[ia].z;
        double uB = stq[ib].x / stq[ib].z, vB = stq[ib].y / stq[ib].z;
        double uC = stq[ic].x / stq[ic].z, vC = stq[ic].y / stq[ic].z;
        const double du1 = uB - uA, dv1 = vB - vA, du2 = uC - uA, dv2 = vC - vA;
        const double det = dv2 * du1 - du2 * dv1;
        // A triangle with collinear UVs has no inverse, so no frame.
        if (std::abs(det) < 1e-12)
            continue;
        // The face's vertices were appended from vertexBase on, so the face-local index points
        // into them.
        const Point3D& pa = context.mesh.vertices[vertexBase + ia];
        const Point3D& pb = context.mesh.vertices[vertexBase + ib];
        const Point3D& pc = context.mesh.vertices[vertexBase + ic];
        const Point3D e1{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
        const Point3D e2{pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
        const Point3D tu{(e1.x * dv2 - e2.x * dv1) / det, (e1.y * dv2 - e2.y * dv1) / det,
                         (e1.z * dv2 - e2.z * dv1) / det};
        const Point3D tv{(e2.x * du1 - e1.x * du2) / det, (e2.y * du1 - e1.y * du2) / det,
                         (e2.z * du1 - e1.z * du2) / det};
        const Point3D cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const double area = 0.5 * std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z);
        // Written as a negation so that a NaN area is rejected too.
        if (!(area >= 1e-12))
            continue;
        const double lenU = std::sqrt(tu.x * tu.x + tu.y * tu.y + tu.z * tu.z);
        const double lenV = std::sqrt(tv.x * tv.x + tv.y * tv.y + tv.z * tv.z);
        TextureScaleSample sample{lenU, lenV, area};
        // Without an own material the UVs are rescaled into metres along the triangle's own
        // tangents, which needs a texture size; the sample is then expressed through that size,
        // and the frame is divided by the final size later.
        if (!own) {
            if (!(material.textureWidth > 1e-9 && material.textureHeight > 1e-9))
                continue;
            uA *= lenU;
            uB *= lenU;
            uC *= lenU;
            vA *= lenV;
            vB *= lenV;
            vC *= lenV;
            sample = {lenU * material.textureWidth / MetresPerInch, lenV * material.textureHeight / MetresPerInch,
                      area};
        }
        // The triangle is triangleBase + k / 3; this holds only because the caller passes faces
        // whose triangles were all appended.
        const size_t triangle = triangleBase + k / 3;
        if (triangle < context.mesh.frames.size()) {
            context.mesh.frames[triangle] = TextureFrameFromUv(pa, pb, pc, {uA, vA}, {uB, vB}, {uC, vC});
            if (!own)
                context.pending[materialIndex].push_back(triangle);
        }
        (own ? context.ownSamples : context.otherSamples)[materialIndex].push_back(sample);
    }
}

// Material is chosen, and possibly registered with its texture written, before the face is
// triangulated. Vertices are transformed to metres and appended; triangle indices are offset by
// vertexBase. A face whose helper data cannot be read is still counted in model.faces, but not one
// whose helper cannot be created.
void AddSketchUpFaces(ReadContext& context, SUEntitiesRef entities, const ModelTransform& transform,
                      SUMaterialRef inherited) {
    const ModelApi& api = context.api;
    size_t count = 0;
    // The count is checked before it sizes the vector.
    if (api.numFaces(entities, &count) != SU_OK || count == 0 || count > MaxEntityCount)
        return;
    std::vector<SUFaceRef> faces(count);
    size_t got = 0;
    if (api.faces(entities, count, faces.data(), &got) != SU_OK)
        return;
    // The library may return fewer faces than it counted.
    faces.resize(std::min(got, count));
    for (const SUFaceRef face : faces) {
        bool own = false;
        const int32_t materialIndex = SketchUpFaceMaterial(context, face, inherited, own);
        SUMeshHelperRef helper{nullptr};
        if (api.helperCreate(&helper, face) != SU_OK)
            continue;
        size_t vertexCount = 0, triangleCount = 0;
        if (api.helperNumVertices(helper, &vertexCount) != SU_OK ||
            api.helperNumTriangles(helper, &triangleCount) != SU_OK || vertexCount == 0 || triangleCount == 0 ||
            vertexCount > MaxFaceVertices || triangleCount > MaxFaceVertices) {
            api.helperRelease(&helper);
            ++context.model.faces;
            continue;
        }
        std::vector<SUPoint3D> points(vertexCount);
        std::vector<size_t> indices(triangleCount * 3);
        size_t pointsGot = 0, indicesGot = 0;
        if (api.helperVertices(helper, vertexCount, points.data(), &pointsGot) != SU_OK ||
            api.helperIndices(helper, indices.size(), indices.data(), &indicesGot) != SU_OK) {
            api.helperRelease(&helper);
            ++context.model.faces;
            continue;
        }
        // Counts are cut to what was asked for, so a larger reply never indexes past the buffers.
        pointsGot = std::min(pointsGot, vertexCount);
        indices.resize(std::min(indicesGot, indices.size()));
        const size_t vertexBase = context.mesh.vertices.size();
        const size_t triangleBase = context.mesh.triangles.size();
        for (size_t i = 0; i < pointsGot; ++i)
            context.mesh.vertices.push_back(TransformSketchUpPoint(transform, points[i].x, points[i].y, points[i].z));
        for (size_t k = 0; k + 2 < indices.size(); k += 3) {
            // An index past the vertices read would name another face's corner.
            if (indices[k] >= pointsGot || indices[k + 1] >= pointsGot || indices[k + 2] >= pointsGot)
                continue;
            context.mesh.triangles.push_back({static_cast<uint32_t>(indices[k] + vertexBase),
                                              static_cast<uint32_t>(indices[k + 1] + vertexBase),
                                              static_cast<uint32_t>(indices[k + 2] + vertexBase)});
            context.mesh.materials.push_back(materialIndex);
            ++context.model.triangles;
        }
        // Keeps materials and frames exactly as long as triangles; new triangles get default
        // frames.
        context.mesh.materials.resize(context.mesh.triangles.size(), materialIndex);
        context.mesh.frames.resize(context.mesh.triangles.size());
        // Frames only for a textured material and only when no triangle of the face was skipped,
        // since the frame code maps the k-th index triple to triangleBase + k / 3.
        if (materialIndex >= 1 && static_cast<size_t>(materialIndex) <= context.model.materials.size() &&
            context.model.materials[static_cast<size_t>(materialIndex - 1)].textured &&
            context.mesh.triangles.size() - triangleBase == indices.size() / 3)
            AddSketchUpTextureFrames(context, helper, vertexBase, triangleBase, indices, pointsGot, materialIndex, own);
        api.helperRelease(&helper);
        ++context.model.faces;
    }
}

void WalkSketchUpEntities(ReadContext& context, SUEntitiesRef entities, const ModelTransform& transform,
                          SUMaterialRef inherited, int32_t depth);

// Shared by groups and instances. For each item, its own material replaces the inherited one and
// its transform is composed onto the parent's; if the transform cannot be read the parent's is
// kept. A container is counted and walked one level deeper only when its entities are obtained.
template <class Ref, class GetCount, class GetItems, class ToElement, class GetTransform, class GetEntities>
void AddContainers(ReadContext& context, SUEntitiesRef entities, const ModelTransform& transform,
                   SUMaterialRef inherited, int32_t depth, GetCount getCount, GetItems getItems, ToElement toElement,
                   GetTransform getTransform, GetEntities getEntities) {
    size_t count = 0;
    if (getCount(entities, &count) != SU_OK || count == 0 || count > MaxEntityCount)
        return;
    std::vector<Ref> items(count);
    size_t got = 0;
    if (getItems(entities, count, items.data(), &got) != SU_OK)
        return;
    items.resize(std::min(got, count));
    for (const Ref item : items) {
        SUMaterialRef material = inherited;
        SUMaterialRef own{nullptr};
        if (context.api.elementMaterial(toElement(item), &own) == SU_OK && own.ptr != nullptr)
            material = own;
        ModelTransform child = transform;
        SUTransformation local{};
        if (getTransform(item, &local) == SU_OK) {
            ModelTransform m{};
            // The 16 values are taken in the column-major layout used by ComposeTransform,
            // translation at 12 to 14.
            std::copy(std::begin(local.values), std::end(local.values), m.begin());
            child = ComposeTransform(transform, m);
        }
        SUEntitiesRef inner{nullptr};
        if (getEntities(item, &inner) == SU_OK) {
            ++context.model.containers;
            WalkSketchUpEntities(context, inner, child, material, depth + 1);
        }
    }
}

void AddSketchUpGroups(ReadContext& context, SUEntitiesRef entities, const ModelTransform& transform,
                       SUMaterialRef inherited, int32_t depth) {
    const ModelApi& api = context.api;
    AddContainers<SUGroupRef>(context, entities, transform, inherited, depth, api.numGroups, api.groups,
                              api.groupElement, api.groupTransform, api.groupEntities);
}

void AddSketchUpInstances(ReadContext& context, SUEntitiesRef entities, const ModelTransform& transform,
                          SUMaterialRef inherited, int32_t depth) {
    const ModelApi& api = context.api;
    // An instance's entities come from its definition; both lookups are folded into one callable
    // with the shape AddContainers expects, and a failed first step returns SU_ERROR_NO_DATA so
    // the instance is skipped.
    auto definitionEntities = [&api](SUComponentInstanceRef instance, SUEntitiesRef* inner) {
        SUComponentDefinitionRef definition{nullptr};
        if (api.instanceDefinition(instance, &definition) != SU_OK)
            return SUResult(SU_ERROR_NO_DATA);
        return api.definitionEntities(definition, inner);
    };
    AddContainers<SUComponentInstanceRef>(context, entities, transform, inherited, depth, api.numInstances,
                                          api.instances, api.instanceElement, api.instanceTransform,
                                          definitionEntities);
}

void WalkSketchUpEntities(ReadContext& context, SUEntitiesRef entities, const ModelTransform& transform,
                          SUMaterialRef inherited, int32_t depth) {
    if (depth > MaxDepth)
        return;
    AddSketchUpFaces(context, entities, transform, inherited);
    AddSketchUpGroups(context, entities, transform, inherited, depth);
    AddSketchUpInstances(context, entities, transform, inherited, depth);
}

// Takes area-weighted medians of u and v separately; accepted only when both lie strictly between
// 0.0001 and 1000 m.
bool MedianSize(const std::vector<TextureScaleSample>& samples, double& mu, double& mv) {
    std::vector<std::pair<double, double>> us, vs;
    us.reserve(samples.size());
    vs.reserve(samples.size());
    for (const auto& s : samples) {
        us.emplace_back(s.u, s.weight);
        vs.emplace_back(s.v, s.weight);
    }
    mu = WeightedMedian(us);
    mv = WeightedMedian(vs);
    return mu > 0.0001 && mu < 1000 && mv > 0.0001 && mv < 1000;
}

// Own samples decide first and mark their material done; other samples set a size only for
// materials without an accepted own estimate. measuredTextures counts the own estimates only.
void EstimateTextureSizes(ReadContext& context) {
    auto& materials = context.model.materials;
    std::set<int32_t> done;
    for (const auto& [index, samples] : context.ownSamples) {
        if (index < 1 || static_cast<size_t>(index) > materials.size() || samples.empty())
            continue;
        double mu = 0, mv = 0;
        if (MedianSize(samples, mu, mv)) {
            materials[static_cast<size_t>(index - 1)].textureWidth = mu;
            materials[static_cast<size_t>(index - 1)].textureHeight = mv;
            ++context.model.measuredTextures;
            done.insert(index);
        }
    }
    for (const auto& [index, samples] : context.otherSamples) {
        if (index < 1 || static_cast<size_t>(index) > materials.size() || samples.empty() || done.count(index))
            continue;
        double mu = 0, mv = 0;
        if (MedianSize(samples, mu, mv)) {
            materials[static_cast<size_t>(index - 1)].textureWidth = mu;
            materials[static_cast<size_t>(index - 1)].textureHeight = mv;
        }
    }
}

// For each pending triangle with a valid frame, divides U's origin and gradient by the texture
// width and V's by the height, turning metres into texture repeats: with width 0.5 m, an originU
// of 1.2 becomes 2.4.
void ScaleTextureCoordinates(ReadContext& context) {
    const auto& materials = context.model.materials;
    for (const auto& [index, triangles] : context.pending) {
        if (index < 1 || static_cast<size_t>(index) > materials.size())
            continue;
        const SketchUpMaterial& material = materials[static_cast<size_t>(index - 1)];
        if (!(material.textureWidth > 1e-9 && material.textureHeight > 1e-9))
            continue;
        for (const size_t t : triangles) {
            if (t >= context.mesh.frames.size() || !context.mesh.frames[t].valid)
                continue;
            TextureFrame& f = context.mesh.frames[t];
            f.originU /= material.textureWidth;
            f.gradU = {f.gradU.x / material.textureWidth, f.gradU.y / material.textureWidth,
                       f.gradU.z / material.textureWidth};
            f.originV /= material.textureHeight;
            f.gradV = {f.gradV.x / material.textureHeight, f.gradV.y / material.textureHeight,
                       f.gradV.z / material.textureHeight};
        }
    }
}

GS::UniString Text(const std::string& text) {
    return GS::UniString(text.c_str(), GS::CC_UTF8);
}

} // namespace

GSErrCode ReadWithLibrary(const std::filesystem::path& path, const IO::Location& textureFolder, TriangleMesh& mesh,
                          SketchUpModel& model);

// The result is cached per add-on folder: the same folder returns the cached outcome, a failed one
// included, without trying again. RTLD_NOW resolves every symbol at load time and RTLD_LOCAL keeps
// them out of the global namespace; if any function is missing the handle is closed and loaded
// stays false.
bool LoadSketchUpLibrary() {
    LibraryState& state = Library();
    IO::Location own;
    std::filesystem::path module;
    if (HostGetOwnLocation(&own) != NoError || own.ToPath(&module) != NoError || module.empty())
        return false;
    const std::filesystem::path folder = module.parent_path();
    if (state.tried && state.folder == folder)
        return state.loaded;
    state.tried = true;
    state.folder = folder;
    state.loaded = false;
    // Only by its full path in the add-on's own folder: never through the loader's search order.
    const std::filesystem::path file = folder / ModelLibraryFileName;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    ModelApi api;
    if (!BindAll(handle, api)) {
        dlclose(handle);
        return false;
    }
    // A library loaded for an earlier folder stays mapped: the handles of its functions may still be held.
    state.handle = handle;
    state.api = api;
    state.loaded = true;
    return true;
}

GSErrCode ReadSketchUpModel(const IO::Location& file, const IO::Location& textureFolder, TriangleMesh& mesh,
                            SketchUpModel& model) {
    return ReadSketchUpModel(file, textureFolder, mesh, model, ModelReadLimits{});
}

// Clears the error, checks that the path resolves to a regular file and that the library loads,
// each with its own message, and then hands ReadWithLibrary to ReadModelInChild with the limits.
// The lambda holds path and textureFolder by reference, which stay alive for the whole call.
GSErrCode ReadSketchUpModel(const IO::Location& file, const IO::Location& textureFolder, TriangleMesh& mesh,
                            SketchUpModel& model, const ModelReadLimits& limits) {
    model.error = GS::UniString();
    std::filesystem::path path;
    if (file.ToPath(&path) != NoError || path.empty()) {
        model.error = Text("Nao foi possivel resolver o caminho do arquivo.");
        return APIERR_BADPARS;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        model.error = Text("O arquivo do modelo nao existe (ou nao e um arquivo comum): \"" + path.string() + "\".");
        return APIERR_GENERAL;
    }
    if (!LoadSketchUpLibrary()) {
        model.error = Text(std::string("Nao foi possivel carregar ") + ModelLibraryFileName +
                           " ao lado do Add-On. Instale a biblioteca de modelos na pasta do Add-On (ela e "
                           "construida junto com ele).");
        return ModelLibraryMissing;
    }
    return ReadModelInChild(
        [&](TriangleMesh& readMesh, SketchUpModel& readModel) {
            return ReadWithLibrary(path, textureFolder, readMesh, readModel);
        },
        limits, mesh, model);
}

// initialize is called first and terminate on every exit below, after the model is released when
// it was opened.
GSErrCode ReadWithLibrary(const std::filesystem::path& path, const IO::Location& textureFolder, TriangleMesh& mesh,
                          SketchUpModel& model) {
    const ModelApi& api = Library().api;
    std::filesystem::path folder;
    textureFolder.ToPath(&folder);

    api.initialize();
    size_t major = 0, minor = 0;
    // The version is only used in the error message for an unreadable file.
    api.version(&major, &minor);
    SUModelRef handle{nullptr};
    const SUResult opened = api.modelCreate(&handle, path.string().c_str());
    if (opened == SU_ERROR_OUT_OF_MEMORY) {
        // Reported by the reading process as the memory limit it is.
        api.terminate();
        throw std::bad_alloc();
    }
    if (opened == SU_ERROR_FILE_NOT_FOUND || opened == SU_ERROR_TOO_LARGE) {
        api.terminate();
        model.error =
            Text(opened == SU_ERROR_FILE_NOT_FOUND
                     ? "O arquivo do modelo nao existe (ou nao e um arquivo comum): \"" + path.string() + "\"."
                     : "O modelo e grande demais para ser lido (arquivo acima de 512 MB ou faces demais).");
        return APIERR_GENERAL;
    }
    if (opened != SU_OK) {
        api.terminate();
        char text[512];
        std::snprintf(
            text, sizeof text,
            "Nao foi possivel abrir o modelo (codigo %d). A biblioteca de modelos instalada aqui e a "
            "versao %d.%d; ela le COLLADA (.dae), Wavefront OBJ (.obj com .mtl), glTF (.gltf, .glb), 3DS "
            "e STL, mas nao PLY, FBX nem o formato .skp do SketchUp. Exporte o modelo num desses formatos, ou "
            "verifique se o arquivo esta inteiro.",
            opened, static_cast<int>(major), static_cast<int>(minor));
        model.error = Text(text);
        return APIERR_GENERAL;
    }
    SUEntitiesRef root{nullptr};
    if (api.modelEntities(handle, &root) != SU_OK) {
        model.error = Text("Nao foi possivel ler as entidades do modelo.");
        api.modelRelease(&handle);
        api.terminate();
        return APIERR_GENERAL;
    }
    // Aggregate order: api, mesh, model and the texture folder, then empty lists and maps and a
    // defaultMaterial of 0.
    ReadContext context{api, mesh, model, folder, {}, {}, {}, {}, {}, 0, {}};
    // The root starts at the identity, with no inherited material, at depth 0.
    WalkSketchUpEntities(context, root, IdentityTransform(), SUMaterialRef{nullptr}, 0);
    // Sizes are estimated before scaling divides by them, and both run after the whole walk so
    // every face's samples feed the medians.
    EstimateTextureSizes(context);
    ScaleTextureCoordinates(context);
    api.modelRelease(&handle);
    api.terminate();
    if (mesh.triangles.empty()) {
        model.error = Text("O arquivo foi lido, mas nao contem nenhuma face.");
        return APIERR_NO3D;
    }
    return NoError;
}

// Sorts by value and returns the first value at which the running weight reaches half the total:
// for (0.2, 1), (0.5, 3), (0.9, 1) the total is 5, the running weight goes 1 then 4 ≥ 2.5, giving
// 0.5. Empty input gives 0; the last line is reached only when no comparison succeeds, as with NaN
// weights.
double WeightedMedian(std::vector<std::pair<double, double>> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    double total = 0.0;
    for (const auto& v : values)
        total += v.second;
    const double half = 0.5 * total;
    double running = 0.0;
    for (const auto& v : values) {
        running += v.second;
        if (running >= half)
            return v.first;
    }
    return values.back().first;
}

// The identity in the 16-value column-major layout.
ModelTransform IdentityTransform() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Column-major 4×4 product, element (row, column) at column × 4 + row; the result is parent ×
// local, so the local transform applies first.
ModelTransform ComposeTransform(const ModelTransform& parent, const ModelTransform& local) {
    ModelTransform r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += parent[k * 4 + row] * local[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    return r;
}

// Applies the full 4×4 matrix, w row included, then converts inches to metres: with the identity
// but m[15] = 0.5, the point (10, 0, 0) gives w = 0.5, px = 20, and 0.508 m.
Point3D TransformSketchUpPoint(const ModelTransform& m, double x, double y, double z) {
    double px = m[0] * x + m[4] * y + m[8] * z + m[12];
    double py = m[1] * x + m[5] * y + m[9] * z + m[13];
    double pz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // A uniform scale may be kept in the homogeneous row; without the division the instance would lose it.
    if (std::isfinite(w) && std::abs(w) > 1e-12 && w != 1.0) {
        px /= w;
        py /= w;
        pz /= w;
    }
    return {px * MetresPerInch, py * MetresPerInch, pz * MetresPerInch};
}

// Keeps ASCII letters, digits and hyphens and turns every other byte, each byte of a multibyte
// UTF-8 character included, into an underscore: "Oak 2" gives SKP_Oak_2. The result, prefix
// included, is cut to 64 characters.
std::string SketchUpTextureBaseName(const std::string& materialName) {
    std::string base = "SKP_";
    for (const unsigned char c : materialName) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        base += keep ? static_cast<char>(c) : '_';
    }
    if (base.size() > 64)
        base.resize(64);
    return base;
}

// Takes the text after the last dot, lower-cased in ASCII, and falls back to png when there is no
// dot, nothing after it or an unknown extension: "photo.JPG" gives jpg, "a.webp" gives png.
std::string SketchUpTextureExtension(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= fileName.size())
        return "png";
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    static const std::set<std::string> known{"png", "jpg", "jpeg", "bmp", "tif", "tga", "gif"};
    return known.count(extension) != 0 ? extension : std::string("png");
}

} // namespace Kandelor::Archicad
