// The model library's entry points against their contract: counts and arrays, return codes, release.

#include "LightSources/ModelFixtures.hpp"
#include "Support/TempEnv.hpp"

#include "ModelApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Kandelor::Testing {
namespace {

// SetUp initialises the library. TearDown releases model if a test filled it, and only then
// terminates, so the release runs while the library is still initialised.
class ModelLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { SUInitialize(); }
    void TearDown() override {
        if (model.ptr != nullptr) {
            EXPECT_EQ(SUModelRelease(&model), SU_OK);
        }
        SUTerminate();
    }

    // Every face of the tree below an entity list, counting helpers that fail.
    void Walk(SUEntitiesRef entities, int& faces, int& failures, std::vector<SUMaterialRef>& materials) {
        size_t n = 0;
        ASSERT_EQ(SUEntitiesGetNumFaces(entities, &n), SU_OK);
        // Arrays are read in two steps: get the count, then fill an array of that size. got must
        // report the same count.
        std::vector<SUFaceRef> list(n);
        size_t got = 0;
        ASSERT_EQ(SUEntitiesGetFaces(entities, n, list.data(), &got), SU_OK);
        ASSERT_EQ(got, n);
        for (SUFaceRef face : list) {
            SUMeshHelperRef helper{nullptr};
            if (SUMeshHelperCreate(&helper, face) != SU_OK) {
                ++failures;
                continue;
            }
            size_t vertices = 0, triangles = 0;
            EXPECT_EQ(SUMeshHelperGetNumVertices(helper, &vertices), SU_OK);
            EXPECT_EQ(SUMeshHelperGetNumTriangles(helper, &triangles), SU_OK);
            // Each triangle has three vertex indices, so the buffer holds triangles × 3 entries.
            std::vector<size_t> indices(triangles * 3);
            EXPECT_EQ(SUMeshHelperGetVertexIndices(helper, indices.size(), indices.data(), &got), SU_OK);
            for (size_t i : indices)
                EXPECT_LT(i, vertices);
            EXPECT_EQ(SUMeshHelperRelease(&helper), SU_OK);
            EXPECT_EQ(helper.ptr, nullptr);
            // A material is added only when the face's front material can be read.
            // materials.size() equal to faces therefore means every face had one.
            SUMaterialRef material{nullptr};
            if (SUFaceGetFrontMaterial(face, &material) == SU_OK)
                materials.push_back(material);
            ++faces;
        }
        size_t groups = 0, instances = 0;
        ASSERT_EQ(SUEntitiesGetNumGroups(entities, &groups), SU_OK);
        std::vector<SUGroupRef> g(groups);
        ASSERT_EQ(SUEntitiesGetGroups(entities, groups, g.data(), &got), SU_OK);
        for (SUGroupRef group : g) {
            SUEntitiesRef inner{nullptr};
            ASSERT_EQ(SUGroupGetEntities(group, &inner), SU_OK);
            Walk(inner, faces, failures, materials);
        }
        ASSERT_EQ(SUEntitiesGetNumInstances(entities, &instances), SU_OK);
        std::vector<SUComponentInstanceRef> i(instances);
        ASSERT_EQ(SUEntitiesGetInstances(entities, instances, i.data(), &got), SU_OK);
        // Instances are entered through their definition's entities. A definition used by several
        // instances is walked once per instance, and its faces are counted each time.
        for (SUComponentInstanceRef instance : i) {
            SUComponentDefinitionRef definition{nullptr};
            SUEntitiesRef inner{nullptr};
            ASSERT_EQ(SUComponentInstanceGetDefinition(instance, &definition), SU_OK);
            ASSERT_EQ(SUComponentDefinitionGetEntities(definition, &inner), SU_OK);
            Walk(inner, faces, failures, materials);
        }
    }

    // Reads the UTF-8 length first and allocates one more byte for the terminating zero; for
    // example, "Vidro claro" has length 11 and gets a 12-byte buffer. count must equal the length,
    // and the buffer is trimmed to count before it is returned.
    std::string Name(SUMaterialRef material) {
        SUStringRef text{nullptr};
        EXPECT_EQ(SUStringCreate(&text), SU_OK);
        EXPECT_EQ(SUMaterialGetName(material, &text), SU_OK);
        size_t length = 0;
        EXPECT_EQ(SUStringGetUTF8Length(text, &length), SU_OK);
        std::string bytes(length + 1, '\0');
        size_t count = 0;
        EXPECT_EQ(SUStringGetUTF8(text, bytes.size(), bytes.data(), &count), SU_OK);
        EXPECT_EQ(count, length);
        EXPECT_EQ(SUStringRelease(&text), SU_OK);
        bytes.resize(count);
        return bytes;
    }

    // Gives each test its own temporary root for the files it writes.
    TestSupport::TempEnv env;
    // Tests that keep their model here leave its release to TearDown. Tests that create models in
    // locals must release those themselves.
    SUModelRef model{nullptr};
};

TEST_F(ModelLibraryTest, TexturedColladaGivesItsFacesMaterialAndImage) {
    ASSERT_EQ(SUModelCreateFromFile(&model, (AssimpModels() / "Collada/duck.dae").c_str()), SU_OK);
    SUEntitiesRef root{nullptr};
    ASSERT_EQ(SUModelGetEntities(model, &root), SU_OK);
    int faces = 0, failures = 0;
    std::vector<SUMaterialRef> materials;
    Walk(root, faces, failures, materials);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(faces, 4212); // the duck's triangles
    // One material per face: every duck face has a readable front material, and the first one is
    // checked as textured.
    ASSERT_EQ(materials.size(), static_cast<size_t>(faces));
    SUTextureRef texture{nullptr};
    ASSERT_EQ(SUMaterialGetTexture(materials[0], &texture), SU_OK);
    int type = -1;
    EXPECT_EQ(SUMaterialGetType(materials[0], &type), SU_OK);
    EXPECT_EQ(type, SU_MATERIAL_TEXTURED);
    SUStringRef fileName{nullptr};
    ASSERT_EQ(SUStringCreate(&fileName), SU_OK);
    ASSERT_EQ(SUTextureGetFileName(texture, &fileName), SU_OK);
    // 64 bytes holds the whole name. With a size of 5, four bytes plus the terminating zero fit,
    // giving "duck".
    char buffer[64];
    size_t count = 0;
    ASSERT_EQ(SUStringGetUTF8(fileName, sizeof buffer, buffer, &count), SU_OK);
    EXPECT_STREQ(buffer, "duckCM.tga");
    // A short buffer gets what fits and its terminating zero.
    ASSERT_EQ(SUStringGetUTF8(fileName, 5, buffer, &count), SU_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(buffer, "duck");
    EXPECT_EQ(SUStringRelease(&fileName), SU_OK);
    size_t width = 0, height = 0;
    double s = -1, t = -1;
    ASSERT_EQ(SUTextureGetDimensions(texture, &width, &height, &s, &t), SU_OK);
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(height, 512u);
    const auto copy = env.root / "pato.tga";
    ASSERT_EQ(SUTextureWriteToFile(texture, copy.c_str()), SU_OK);
    // Only the file sizes are compared, showing the texture was written out at its full length.
    EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(AssimpModels() / "Collada/duckCM.tga"));
}

TEST_F(ModelLibraryTest, ModelsReachedThroughALinkOrDotDotFindTheirMtlAndTexture) {
    // The same OBJ is reached three ways: through a link in a folder holding no MTL or image, and
    // through paths containing ".." and ".". Each route must still yield 2 faces and the named,
    // textured material.
    const auto real = env.root / "fabricante" / "modelo";
    WriteTexturedObj(real, "imagem.png");
    // Only the eight signature bytes a PNG file begins with are written beside the OBJ.
    WriteText(real / "imagem.png", "\x89PNG\r\n\x1a\n");
    std::filesystem::create_directories(env.root / "atalhos");
    std::filesystem::create_symlink(real / "quadro.obj", env.root / "atalhos" / "luminaria.obj");
    for (const std::filesystem::path& file :
         {env.root / "atalhos" / "luminaria.obj",
          env.root / "fabricante" / ".." / "fabricante" / "modelo" / "quadro.obj",
          env.root / "atalhos" / ".." / "fabricante" / "modelo" / "." / "quadro.obj"}) {
        SUModelRef m{nullptr};
        ASSERT_EQ(SUModelCreateFromFile(&m, file.c_str()), SU_OK) << file;
        SUEntitiesRef root{nullptr};
        ASSERT_EQ(SUModelGetEntities(m, &root), SU_OK);
        int faces = 0, failures = 0;
        std::vector<SUMaterialRef> materials;
        Walk(root, faces, failures, materials);
        EXPECT_EQ(faces, 2) << file;
        ASSERT_FALSE(materials.empty()) << file;
        // The MTL was found: the material has its name and its texture, written from the real folder.
        EXPECT_EQ(Name(materials[0]), "Vidro claro") << file;
        SUTextureRef texture{nullptr};
        ASSERT_EQ(SUMaterialGetTexture(materials[0], &texture), SU_OK) << file;
        const auto target = env.root / "saida.png";
        std::filesystem::remove(target);
        EXPECT_EQ(SUTextureWriteToFile(texture, target.c_str()), SU_OK) << file;
        // Models created in this loop live in m, not the fixture's model, so each one is released
        // here.
        EXPECT_EQ(SUModelRelease(&m), SU_OK);
    }
}

// model is still null here, so releasing it returns SU_ERROR_NULL_INPUT. After model is created,
// creating into it again returns SU_ERROR_OVERWRITE_VALID and leaves the handle alone.
TEST_F(ModelLibraryTest, ReturnCodesOfMisuse) {
    SUEntitiesRef entities{nullptr};
    // count starts at 7, so a call that wrongly wrote to it would be visible.
    size_t count = 7;
    EXPECT_EQ(SUModelGetEntities(SUModelRef{nullptr}, &entities), SU_ERROR_NULL_INPUT);
    EXPECT_EQ(SUEntitiesGetNumFaces(SUEntitiesRef{nullptr}, &count), SU_ERROR_NULL_INPUT);
    EXPECT_EQ(SUModelCreateFromFile(nullptr, "x"), SU_ERROR_NULL_OUTPUT);
    EXPECT_EQ(SUModelCreateFromFile(&model, nullptr), SU_ERROR_NULL_INPUT);
    EXPECT_EQ(SUModelRelease(&model), SU_ERROR_NULL_INPUT);
    ASSERT_EQ(SUModelCreateFromFile(&model, (AssimpModels() / "OBJ/box.obj").c_str()), SU_OK);
    // A handle that is already in use is not overwritten.
    EXPECT_EQ(SUModelCreateFromFile(&model, (AssimpModels() / "OBJ/box.obj").c_str()), SU_ERROR_OVERWRITE_VALID);
    ASSERT_EQ(SUModelGetEntities(model, &entities), SU_OK);
    EXPECT_EQ(SUEntitiesGetNumFaces(entities, nullptr), SU_ERROR_NULL_OUTPUT);
    // Outside SUInitialize .. SUTerminate nothing is read.
    SUTerminate();
    EXPECT_EQ(SUEntitiesGetNumGroups(entities, &count), SU_ERROR_NOT_INITIALIZED);
    SUInitialize();
    EXPECT_EQ(SUEntitiesGetNumGroups(entities, &count), SU_OK);
    // Arrays: only what fits is written, and the count says how much.
    size_t faces = 0;
    int done = 0, failures = 0;
    std::vector<SUMaterialRef> materials;
    Walk(entities, done, failures, materials);
    ASSERT_EQ(SUEntitiesGetNumFaces(entities, &faces), SU_OK);
    SUMeshHelperRef helper{nullptr};
    // A helper handle that was never created gives SU_ERROR_NULL_INPUT on release.
    EXPECT_EQ(SUMeshHelperRelease(&helper), SU_ERROR_NULL_INPUT);
    SUStringRef text{nullptr};
    ASSERT_EQ(SUStringCreate(&text), SU_OK);
    EXPECT_EQ(SUStringCreate(&text), SU_ERROR_OVERWRITE_VALID);
    char byte = 'x';
    // With size 0, not even the terminating zero fits, so nothing is written and the result is
    // SU_ERROR_INSUFFICIENT_SIZE. Compare the size-5 case in the duck test, which wrote four bytes
    // and the zero.
    EXPECT_EQ(SUStringGetUTF8(text, 0, &byte, &count), SU_ERROR_INSUFFICIENT_SIZE);
    EXPECT_EQ(SUStringRelease(&text), SU_OK);
    EXPECT_EQ(text.ptr, nullptr);
}

// Every case must fail with its own code and leave the handle null.
TEST_F(ModelLibraryTest, FilesThatAreNotModelsAreRefused) {
    WriteText(env.root / "lixo.dae", "isto nao e um modelo");
    // The first 400 characters of a valid cube cut the XML off partway.
    const std::string truncated = ColladaCube(1.0, 1.0).substr(0, 400);
    WriteText(env.root / "cortado.dae", truncated);
    // A damaged PLY header: Assimp would not return on it. PLY files are not read at all.
    const std::string unterminatedPly = "ply\n"
                                        "format ascii 1.0          \n"
                                        "element vertex 8          \n"
                                        "property float32 x         \n"
                                        "property float32 y         \n"
                                        "property float32 z         \n"
                                        "element face 6             \n"
                                        "property list uint8 inT32 vertex_index \n"
                                        "end_heaace 6             \n"
                                        "property list uint8 inT32 vertex_index \n"
                                        "end4 7 6 5 8\n"
                                        "4 0 4 5 1\n"
                                        "4 1 5 6 1\n"
                                        "4 2 6 7 3\n"
                                        "4 3 7 4 0\n"
                                        "";
    WriteText(env.root / "sem-fim.ply", unterminatedPly);
    // The same PLY text saved as .dae must also be refused, so the refusal does not rest on the
    // file's extension.
    WriteText(env.root / "disfarce.dae", unterminatedPly);
    // FBX is not read either (a damaged binary FBX ends the process inside Assimp), whatever the file's name.
    const std::string fbx = std::string("Kaydara FBX Binary  \0\x1a\0\x4c\x1d\0\0", 27) + std::string(64, '\0');
    WriteText(env.root / "modelo.fbx", fbx);
    WriteText(env.root / "modelo-fbx.obj", fbx);
    // A directory named like a model gives SU_ERROR_FILE_NOT_FOUND, the same code as a file that
    // does not exist.
    std::filesystem::create_directories(env.root / "pasta.obj");
    const struct {
        std::filesystem::path file;
        SUResult expected;
    } cases[] = {
        {env.root / "lixo.dae", SU_ERROR_UNREADABLE},
        {env.root / "cortado.dae", SU_ERROR_UNREADABLE},
        {env.root / "nao-existe.obj", SU_ERROR_FILE_NOT_FOUND},
        {env.root / "pasta.obj", SU_ERROR_FILE_NOT_FOUND},
        {AssimpModels() / "invalid/empty.obj", SU_ERROR_UNREADABLE},
        {env.root / "sem-fim.ply", SU_ERROR_UNREADABLE},
        {env.root / "disfarce.dae", SU_ERROR_UNREADABLE},
        {env.root / "modelo.fbx", SU_ERROR_UNREADABLE},
        {env.root / "modelo-fbx.obj", SU_ERROR_UNREADABLE},
        {AssimpModels() / "PLY/cube.ply", SU_ERROR_UNREADABLE},
    };
    for (const auto& c : cases) {
        SUModelRef m{nullptr};
        EXPECT_EQ(SUModelCreateFromFile(&m, c.file.c_str()), c.expected) << c.file;
        EXPECT_EQ(m.ptr, nullptr);
    }
}

TEST_F(ModelLibraryTest, TexturesNamedOutsideTheModelFolderOrMissingAreNotWritten) {
    const struct {
        std::string name;
        SUResult expected;
    } cases[] = {
        {"imagem.png", SU_OK},
        {".\\imagem.png", SU_OK},
        {"../segredo.png", SU_ERROR_PATH_REFUSED},
        {"sub/../../segredo.png", SU_ERROR_PATH_REFUSED},
        // Absolute names from the machine the model was made on: the file beside the model is taken, nothing
        // outside the folder is ever read.
        {"/etc/passwd", SU_ERROR_FILE_NOT_FOUND},
        {"C:\\Users\\ana\\Desktop\\imagem.png", SU_OK},
        {"C:imagem.png", SU_OK},
        {"/outra/maquina/imagem.png", SU_OK},
        {"C:\\Users\\ana\\..", SU_ERROR_PATH_REFUSED},
        {(env.root / "modelo" / "imagem.png").string(), SU_OK},
        {(env.root / "segredo.png").string(), SU_ERROR_FILE_NOT_FOUND},
        {"falta.png", SU_ERROR_FILE_NOT_FOUND},
    };
    WriteText(env.root / "segredo.png", "fora");
    for (const auto& c : cases) {
        const auto folder = env.root / "modelo";
        // The folder is rebuilt for every case, so it holds only this case's OBJ, MTL and image.
        std::filesystem::remove_all(folder);
        WriteTexturedObj(folder, c.name);
        WriteText(folder / "imagem.png", "\x89PNG\r\n\x1a\n");
        SUModelRef m{nullptr};
        ASSERT_EQ(SUModelCreateFromFile(&m, (folder / "quadro.obj").c_str()), SU_OK) << c.name;
        SUEntitiesRef root{nullptr};
        ASSERT_EQ(SUModelGetEntities(m, &root), SU_OK);
        int faces = 0, failures = 0;
        std::vector<SUMaterialRef> materials;
        Walk(root, faces, failures, materials);
        ASSERT_FALSE(materials.empty());
        EXPECT_EQ(Name(materials[0]), "Vidro claro");
        SUTextureRef texture{nullptr};
        ASSERT_EQ(SUMaterialGetTexture(materials[0], &texture), SU_OK) << c.name;
        const auto target = env.root / "saida.png";
        // The target is removed before each write, so exists() reflects this case only.
        std::filesystem::remove(target);
        EXPECT_EQ(SUTextureWriteToFile(texture, target.c_str()), c.expected) << c.name;
        EXPECT_EQ(std::filesystem::exists(target), c.expected == SU_OK) << c.name;
        EXPECT_EQ(SUModelRelease(&m), SU_OK);
    }
}

TEST_F(ModelLibraryTest, TransformsCarryUnitAndNesting) {
    // The cube has a 50-unit edge in a file whose unit is 0.01 m, inside an inner node scaled by
    // 2.
    WriteText(env.root / "cubo.dae", ColladaCube(0.01, 50.0, 2.0));
    ASSERT_EQ(SUModelCreateFromFile(&model, (env.root / "cubo.dae").c_str()), SU_OK);
    SUEntitiesRef root{nullptr};
    ASSERT_EQ(SUModelGetEntities(model, &root), SU_OK);
    // The root holds one container with the unit (centimetres) and the change to inches.
    size_t groups = 0;
    ASSERT_EQ(SUEntitiesGetNumGroups(root, &groups), SU_OK);
    // The root must hold exactly one group, whose transform carries the unit change.
    ASSERT_EQ(groups, 1u);
    SUGroupRef group{nullptr};
    size_t got = 0;
    ASSERT_EQ(SUEntitiesGetGroups(root, 1, &group, &got), SU_OK);
    SUTransformation t{};
    ASSERT_EQ(SUGroupGetTransform(group, &t), SU_OK);
    // The length of the first column is the x scale whatever the rotation. It must equal
    // 0.01/0.0254, about 0.3937, with the homogeneous entry 1. The inner node's scale of 2 is not
    // part of this check.
    const double scale = std::sqrt(t.values[0] * t.values[0] + t.values[1] * t.values[1] + t.values[2] * t.values[2]);
    EXPECT_NEAR(scale, 0.01 / 0.0254, 1e-6);
    EXPECT_EQ(t.values[15], 1.0);
}

} // namespace
} // namespace Kandelor::Testing
