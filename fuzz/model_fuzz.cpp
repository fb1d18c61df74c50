// Fuzz target for the model library: any bytes, read as one of the formats it offers (chosen by the first byte),
// must open as a model whose every face, material and texture can be walked, or be refused; never crash. Built by
// scripts/fuzz-models.sh, not by CMake or CI. Assimp itself is not instrumented: what it finds there is a crash or
// an ASan report inside libassimp.
#include "ModelApi.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const Extensions[] = {"dae", "obj", "gltf", "glb", "3ds", "ply", "stl", "fbx"};

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "model-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void WalkTexture(SUTextureRef texture) {
    size_t w = 0, h = 0;
    double s = 0, t = 0;
    bool alpha = false;
    SUTextureGetDimensions(texture, &w, &h, &s, &t);
    SUTextureGetUseAlphaChannel(texture, &alpha);
    SUStringRef name{nullptr};
    SUStringCreate(&name);
    SUTextureGetFileName(texture, &name);
    SUStringRelease(&name);
    SUTextureWriteToFile(texture, (Folder() / "textura.bin").c_str());
}

void Walk(SUEntitiesRef entities, int depth) {
    if (depth > 300)
        std::abort(); // the library bounds nesting far below this
    size_t n = 0, got = 0;
    if (SUEntitiesGetNumFaces(entities, &n) == SU_OK && n > 0) {
        std::vector<SUFaceRef> faces(n);
        SUEntitiesGetFaces(entities, n, faces.data(), &got);
        for (size_t i = 0; i < got; ++i) {
            SUMaterialRef material{nullptr};
            if (SUFaceGetFrontMaterial(faces[i], &material) == SU_OK) {
                SUColor colour{};
                double opacity = 0;
                SUMaterialGetColor(material, &colour);
                SUMaterialGetOpacity(material, &opacity);
                SUTextureRef texture{nullptr};
                if (i == 0 && SUMaterialGetTexture(material, &texture) == SU_OK)
                    WalkTexture(texture);
            }
            SUMeshHelperRef helper{nullptr};
            if (SUMeshHelperCreate(&helper, faces[i]) != SU_OK)
                continue;
            size_t vertices = 0, triangles = 0, count = 0;
            SUMeshHelperGetNumVertices(helper, &vertices);
            SUMeshHelperGetNumTriangles(helper, &triangles);
            std::vector<SUPoint3D> points(vertices), stq(vertices);
            std::vector<size_t> indices(triangles * 3);
            SUMeshHelperGetVertices(helper, vertices, points.data(), &count);
            SUMeshHelperGetVertexIndices(helper, indices.size(), indices.data(), &count);
            for (size_t k = 0; k < count; ++k)
                if (indices[k] >= vertices)
                    std::abort();
            SUMeshHelperGetFrontSTQCoords(helper, vertices, stq.data(), &count);
            SUMeshHelperRelease(&helper);
        }
    }
    if (SUEntitiesGetNumGroups(entities, &n) == SU_OK && n > 0) {
        std::vector<SUGroupRef> groups(n);
        SUEntitiesGetGroups(entities, n, groups.data(), &got);
        for (size_t i = 0; i < got; ++i) {
            SUTransformation t{};
            SUEntitiesRef inner{nullptr};
            SUGroupGetTransform(groups[i], &t);
            if (SUGroupGetEntities(groups[i], &inner) == SU_OK)
                Walk(inner, depth + 1);
        }
    }
    if (SUEntitiesGetNumInstances(entities, &n) == SU_OK && n > 0) {
        std::vector<SUComponentInstanceRef> instances(n);
        SUEntitiesGetInstances(entities, n, instances.data(), &got);
        for (size_t i = 0; i < got; ++i) {
            SUComponentDefinitionRef definition{nullptr};
            SUEntitiesRef inner{nullptr};
            if (SUComponentInstanceGetDefinition(instances[i], &definition) == SU_OK &&
                SUComponentDefinitionGetEntities(definition, &inner) == SU_OK)
                Walk(inner, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::filesystem::path file =
        Folder() / (std::string("modelo.") + Extensions[data[0] % (sizeof Extensions / sizeof *Extensions)]);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    SUInitialize();
    SUModelRef model{nullptr};
    if (SUModelCreateFromFile(&model, file.c_str()) == SU_OK) {
        SUEntitiesRef root{nullptr};
        if (SUModelGetEntities(model, &root) == SU_OK)
            Walk(root, 0);
        SUModelRelease(&model);
    }
    SUTerminate();
    return 0;
}
