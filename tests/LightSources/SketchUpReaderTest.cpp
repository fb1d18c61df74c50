// The model reader over the real model library: sizes in metres, materials, textures, failures.

#include "LightSources/SketchUpReader.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "LightSources/ModelReadProcess.hpp"
#include "Support/TempEnv.hpp"

#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

namespace Kandelor::Testing {
namespace {

using namespace Archicad;

class SketchUpReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Fixture::ResetHost();
        Host::Fixture::SetAddOnModuleFile(std::filesystem::path(SOLVANE_BINARY_DIR) / "Solvane.so");
        textures = env.root / "texturas";
        std::filesystem::create_directories(textures);
    }
    GSErrCode Read(const std::filesystem::path& file) {
        mesh = {};
        model = {};
        return ReadSketchUpModel(IO::Location(file), IO::Location(textures), mesh, model);
    }
    Point3D Extent() const {
        const Box3D box = MeshBounds(mesh);
        return {box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
    }
    std::string Error() const { return model.error.ToCStr(GS::CC_UTF8); }

    TestSupport::TempEnv env;
    std::filesystem::path textures;
    TriangleMesh mesh;
    SketchUpModel model;
};

TEST_F(SketchUpReaderTest, UnitsAndNestedScalesKeepTheSize) {
    // Each file describes a cube of 0.5 m: in centimetres, in metres, and in metres drawn at 0.25 m inside a node
    // scaled by 2.
    const struct {
        const char* name;
        double metresPerUnit, size, innerScale;
    } cases[] = {{"cm.dae", 0.01, 50, 1}, {"m.dae", 1, 0.5, 1}, {"escala.dae", 1, 0.25, 2}};
    for (const auto& c : cases) {
        WriteText(env.root / c.name, ColladaCube(c.metresPerUnit, c.size, c.innerScale));
        ASSERT_EQ(Read(env.root / c.name), NoError) << c.name << ": " << Error();
        const Point3D e = Extent();
        EXPECT_NEAR(e.x, 0.5, 1e-5) << c.name;
        EXPECT_NEAR(e.y, 0.5, 1e-5) << c.name;
        EXPECT_NEAR(e.z, 0.5, 1e-5) << c.name;
        EXPECT_EQ(mesh.triangles.size(), 12u);
        EXPECT_EQ(model.triangles, 12u);
        EXPECT_EQ(model.faces, 12u);
        ASSERT_EQ(model.materials.size(), 1u) << c.name;
        EXPECT_EQ(model.materials[0].name.ToCStr(GS::CC_UTF8), "Vermelho");
        EXPECT_EQ(model.materials[0].red, 255);
        EXPECT_EQ(model.materials[0].green, 0);
        EXPECT_GE(model.containers, 2u);
    }
}

TEST_F(SketchUpReaderTest, TexturedModelsWriteTheirImagesAndMeasureThem) {
    // The duck is 1.6 m long in centimetres; the textured box of glTF is one metre.
    const struct {
        std::filesystem::path file;
        const char* image;
        double longest;
    } cases[] = {
        {AssimpModels() / "Collada/duck.dae", "SKP_blinn3.tga", 1.65},
        {AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "", 1.0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(textures);
        std::filesystem::create_directories(textures);
        ASSERT_EQ(Read(c.file), NoError) << Error();
        const Point3D e = Extent();
        EXPECT_NEAR(std::max({e.x, e.y, e.z}), c.longest, 0.05) << c.file;
        size_t textured = 0;
        for (const auto& m : model.materials)
            if (m.textured) {
                ++textured;
                std::filesystem::path file;
                ASSERT_EQ(m.textureFile.ToPath(&file), NoError);
                EXPECT_EQ(file.parent_path(), textures);
                EXPECT_TRUE(std::filesystem::is_regular_file(file));
                if (*c.image != 0) {
                    EXPECT_EQ(file.filename(), c.image);
                }
                EXPECT_GT(m.textureWidth, 0.0);
            }
        EXPECT_EQ(textured, 1u) << c.file;
        EXPECT_EQ(model.measuredTextures, 1u) << c.file;
        size_t frames = 0;
        for (const auto& f : mesh.frames)
            frames += f.valid ? 1 : 0;
        EXPECT_GT(frames, mesh.triangles.size() / 2) << c.file;
        EXPECT_TRUE(model.warnings.empty());
    }
}

TEST_F(SketchUpReaderTest, TextureProblemsLeaveTheMaterialAColourAndSaySo) {
    const struct {
        const char* name;
        const char* warning;
    } cases[] = {{"../fora.png", "recusada"}, {"falta.png", "nao encontrada"}};
    WriteText(env.root / "fora.png", "x");
    for (const auto& c : cases) {
        const auto folder = env.root / "m";
        std::filesystem::remove_all(folder);
        WriteTexturedObj(folder, c.name);
        ASSERT_EQ(Read(folder / "quadro.obj"), NoError) << Error();
        ASSERT_EQ(model.materials.size(), 1u);
        EXPECT_FALSE(model.materials[0].textured);
        EXPECT_EQ(model.materials[0].red, 51);
        ASSERT_EQ(model.warnings.size(), 1u);
        EXPECT_NE(model.warnings[0].find(c.warning), std::string::npos) << model.warnings[0];
        EXPECT_NE(model.warnings[0].find("Vidro claro"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_empty(textures));
    }
}

TEST_F(SketchUpReaderTest, FailuresGiveTheirTextAndWriteNothing) {
    WriteText(env.root / "lixo.obj", std::string("\x01\x02\x03 nada", 8));
    WriteText(env.root / "cortado.dae", ColladaCube(1, 1).substr(0, 300));
    const struct {
        std::filesystem::path file;
        GSErrCode code;
        const char* start;
    } cases[] = {
        {env.root / "lixo.obj", APIERR_GENERAL, "Nao foi possivel abrir o modelo (codigo "},
        {env.root / "cortado.dae", APIERR_GENERAL, "Nao foi possivel abrir o modelo (codigo "},
        {env.root / "falta.dae", APIERR_GENERAL, "O arquivo do modelo nao existe (ou nao e um arquivo comum): \""},
        {env.root, APIERR_GENERAL, "O arquivo do modelo nao existe (ou nao e um arquivo comum): \""},
        {AssimpModels() / "OBJ/point_cloud.obj", APIERR_GENERAL, "Nao foi possivel abrir o modelo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.file), c.code) << c.file;
        EXPECT_EQ(Error().rfind(c.start, 0), 0u) << Error();
        EXPECT_TRUE(mesh.triangles.empty());
        EXPECT_TRUE(std::filesystem::is_empty(textures));
    }
    EXPECT_EQ(ReadSketchUpModel(IO::Location(), IO::Location(textures), mesh, model), APIERR_BADPARS);
    EXPECT_EQ(Error(), "Nao foi possivel resolver o caminho do arquivo.");
}

TEST_F(SketchUpReaderTest, MissingLibraryStopsTheRead) {
    Host::Fixture::SetAddOnModuleFile(env.root / "Solvane.so");
    EXPECT_EQ(Read(AssimpModels() / "OBJ/box.obj"), ModelLibraryMissing);
    EXPECT_EQ(Error().rfind("Nao foi possivel carregar SolvaneModels.so ao lado do Add-On.", 0), 0u) << Error();
    // Back in the add-on's real folder it loads again.
    Host::Fixture::SetAddOnModuleFile(std::filesystem::path(SOLVANE_BINARY_DIR) / "Solvane.so");
    EXPECT_EQ(Read(AssimpModels() / "OBJ/box.obj"), NoError) << Error();
}

TEST(SketchUpReaderRules, WeightedMedian) {
    EXPECT_EQ(WeightedMedian({}), 0.0);
    EXPECT_EQ(WeightedMedian({{1, 1}, {2, 1}, {3, 2}}), 2.0);
    EXPECT_EQ(WeightedMedian({{3, 2}, {1, 1}, {2, 1}}), 2.0);
    EXPECT_EQ(WeightedMedian({{5, 10}, {1, 1}}), 5.0);
    EXPECT_EQ(WeightedMedian({{1, 0}, {2, 0}}), 1.0);
}

TEST(SketchUpReaderRules, TextureFileNames) {
    EXPECT_EQ(SketchUpTextureBaseName("Vidro claro"), "SKP_Vidro_claro");
    EXPECT_EQ(SketchUpTextureBaseName("A\xC3\xA7o"), "SKP_A__o"); // two bytes, two '_'
    EXPECT_EQ(SketchUpTextureBaseName("../../etc/x"), "SKP_______etc_x");
    EXPECT_EQ(SketchUpTextureBaseName(std::string(100, 'a')), "SKP_" + std::string(60, 'a'));
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {{"a.PNG", "png"}, {"b.jpeg", "jpeg"}, {"c", "png"},          {"d.", "png"},
                 {"e.tga", "tga"}, {"f.exe", "png"},   {"g.png/../x", "png"}, {"h.tar.gif", "gif"}};
    for (const auto& c : cases)
        EXPECT_EQ(SketchUpTextureExtension(c.name), c.extension) << c.name;
}

TEST(SketchUpReaderRules, TransformsComposeAndHonourTheHomogeneousRow) {
    ModelTransform translate = IdentityTransform();
    translate[12] = 10; // inches
    ModelTransform scale = IdentityTransform();
    scale[0] = scale[5] = scale[10] = 2;
    // Parent on the left: the child's point is scaled, then moved.
    const Point3D p = TransformSketchUpPoint(ComposeTransform(translate, scale), 1, 1, 1);
    EXPECT_NEAR(p.x, 12 * 0.0254, 1e-12);
    EXPECT_NEAR(p.y, 2 * 0.0254, 1e-12);
    // A uniform scale of 2 kept as 1/2 in the last element.
    ModelTransform homogeneous = IdentityTransform();
    homogeneous[15] = 0.5;
    const Point3D q = TransformSketchUpPoint(ComposeTransform(translate, homogeneous), 1, 2, 3);
    EXPECT_NEAR(q.x, (10 + 2 * 1) * 0.0254, 1e-12);
    EXPECT_NEAR(q.y, 4 * 0.0254, 1e-12);
    EXPECT_NEAR(q.z, 6 * 0.0254, 1e-12);
}

} // namespace
} // namespace Kandelor::Testing

namespace Kandelor::Testing {
namespace {

// A grid of 2 * n * n triangles as OBJ: large enough that reading it needs far more than a few megabytes.
std::string GridObj(int n) {
    std::string text;
    text.reserve(static_cast<std::size_t>(n + 1) * (n + 1) * 24 + static_cast<std::size_t>(n) * n * 40);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    auto at = [n](int i, int j) { return std::to_string(i * (n + 1) + j + 1); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            text += "f " + at(i, j) + " " + at(i + 1, j) + " " + at(i + 1, j + 1) + "\n";
            text += "f " + at(i, j) + " " + at(i + 1, j + 1) + " " + at(i, j + 1) + "\n";
        }
    return text;
}

// 4 kB of COLLADA whose nodes each instance the one below four times, 23 levels deep: 4^23 triangles asked of the
// reader, gigabytes before it gives up.
std::string NodeBombCollada() {
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1" name="m"/><up_axis>Z_UP</up_axis></asset>
  <library_geometries><geometry id="g"><mesh>
    <source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_nodes>
    <node id="n0"><instance_geometry url="#g"/></node>
)";
    for (int i = 1; i < 24; ++i) {
        text += "    <node id=\"n" + std::to_string(i) + "\">";
        for (int k = 0; k < 4; ++k)
            text += "<instance_node url=\"#n" + std::to_string(i - 1) + "\"/>";
        text += "</node>\n";
    }
    return text + R"(  </library_nodes>
  <library_visual_scenes><visual_scene id="s"><node id="r"><instance_node url="#n23"/></node></visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

TEST_F(SketchUpReaderTest, ACompactColladaThatAsksForGigabytesIsRefusedWithinTheMemoryLimit) {
    const std::string bomb = NodeBombCollada();
    ASSERT_LT(bomb.size(), 5000u);
    WriteText(env.root / "bomba.dae", bomb);
    ModelReadLimits limits;
    limits.memoryBytes = 256ull << 20;
    EXPECT_EQ(ReadSketchUpModel(IO::Location(env.root / "bomba.dae"), IO::Location(textures), mesh, model, limits),
              APIERR_GENERAL);
    // Refused: by the memory limit, or by the reader giving up once memory is refused to it.
    EXPECT_FALSE(Error().empty());
    EXPECT_TRUE(mesh.triangles.empty());
    // The program goes on: the next model reads.
    ASSERT_EQ(Read(AssimpModels() / "OBJ/box.obj"), NoError) << Error();
}

TEST_F(SketchUpReaderTest, ModelsAboveTheLimitsAreRefusedAndTheProgramGoesOn) {
    WriteText(env.root / "grade.obj", GridObj(300)); // 180 000 triangles
    // The address-sanitizer allocator ends the reading process itself when the limit is reached (it hands out no
    // failed allocation), so that build can only say the reading ended without a result; every other build names
    // the memory limit.
#if defined(__SANITIZE_ADDRESS__)
    const char* overMemory =
        "A leitura do modelo terminou sem resultado: o arquivo passou de um limite (limites: 16 MB";
#else
    const char* overMemory = "A leitura do modelo passou do limite de memoria (limites: 16 MB";
#endif
    const struct {
        ModelReadLimits limits;
        const char* start;
    } cases[] = {
        {{16ull << 20, 120, 180'000}, overMemory},
        {{3ull << 30, 120, 1}, "A leitura do modelo passou do limite de tempo"},
    };
    for (const auto& c : cases) {
        mesh = {};
        model = {};
        EXPECT_EQ(
            ReadSketchUpModel(IO::Location(env.root / "grade.obj"), IO::Location(textures), mesh, model, c.limits),
            APIERR_GENERAL);
        EXPECT_EQ(Error().rfind(c.start, 0), 0u) << Error();
        EXPECT_NE(Error().find("o modelo foi recusado e nada foi alterado"), std::string::npos) << Error();
        EXPECT_TRUE(mesh.triangles.empty());
        EXPECT_TRUE(model.materials.empty());
    }
    // Under the ordinary limits the same file reads whole.
    ASSERT_EQ(Read(env.root / "grade.obj"), NoError) << Error();
    EXPECT_EQ(mesh.triangles.size(), 180'000u);
}

TEST(ModelReadMessage, RoundTripsAndRefusesDamagedMessages) {
    TriangleMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5}};
    mesh.triangles = {{0, 1, 2}};
    mesh.materials = {1};
    TextureFrame frame;
    frame.valid = true;
    frame.origin = {1, 2, 3};
    frame.gradU = {0.5, 0, 0};
    frame.originV = 0.25;
    mesh.frames = {frame};
    SketchUpModel model;
    model.faces = 1;
    model.triangles = 1;
    SketchUpMaterial material;
    material.name = GS::UniString("Vidro ação", GS::CC_UTF8);
    material.red = 10;
    material.transparency = 30;
    material.textureFile = IO::Location(std::filesystem::path("/tmp/x.png"));
    material.textured = true;
    material.textureWidth = 0.4;
    model.materials.Push(material);
    model.warnings = {"aviso"};
    const std::string bytes = EncodeModelRead(APIERR_NO3D, mesh, model);

    TriangleMesh readMesh;
    SketchUpModel readModel;
    GSErrCode result = NoError;
    ASSERT_TRUE(DecodeModelRead(bytes, result, readMesh, readModel));
    EXPECT_EQ(result, APIERR_NO3D);
    ASSERT_EQ(readMesh.vertices.size(), 3u);
    EXPECT_EQ(readMesh.vertices[2].z, 0.5);
    ASSERT_EQ(readMesh.frames.size(), 1u);
    EXPECT_TRUE(readMesh.frames[0].valid);
    EXPECT_EQ(readMesh.frames[0].origin.y, 2.0);
    EXPECT_EQ(readMesh.frames[0].originV, 0.25);
    ASSERT_EQ(readModel.materials.size(), 1u);
    EXPECT_EQ(readModel.materials[0].name.ToCStr(GS::CC_UTF8), std::string("Vidro ação"));
    EXPECT_EQ(readModel.materials[0].transparency, 30);
    EXPECT_TRUE(readModel.materials[0].textured);
    EXPECT_EQ(readModel.warnings, std::vector<std::string>{"aviso"});

    // Every cut, and a count that promises more than the message holds, is refused without allocating by it.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        TriangleMesh m;
        SketchUpModel md;
        EXPECT_FALSE(DecodeModelRead(bytes.substr(0, size), result, m, md)) << size;
    }
    std::string huge = bytes;
    const std::size_t vertexCount = huge.find(std::string("\x03\0\0\0\0\0\0\0", 8));
    ASSERT_NE(vertexCount, std::string::npos);
    huge[vertexCount + 7] = '\x7f';
    EXPECT_FALSE(DecodeModelRead(huge, result, readMesh, readModel));
    // A triangle naming a vertex that is not there is refused too.
    std::string wrongIndex = bytes;
    wrongIndex[vertexCount + 8 + 3 * 24 + 8] = '\x09';
    EXPECT_FALSE(DecodeModelRead(wrongIndex, result, readMesh, readModel));
}

} // namespace
} // namespace Kandelor::Testing

namespace Kandelor::Testing {
namespace {

TEST_F(SketchUpReaderTest, EveryAssimpTestModelOfTheOfferedFormatsReadsOrIsRefusedWithinItsLimits) {
    const std::set<std::string> offered{".dae", ".obj", ".gltf", ".glb", ".3ds", ".stl"};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(AssimpModels())) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && offered.count(extension) != 0)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 100u);
    ModelReadLimits limits;
    limits.memoryBytes = 1ull << 30;
    // No time limit a loaded machine could reach: a model that never ended would be left to the test's own time-out.
    limits.cpuSeconds = 1'000'000;
    limits.wallMilliseconds = 1'000'000'000;
    std::size_t read = 0, refused = 0;
    for (const auto& file : files) {
        std::filesystem::remove_all(textures);
        std::filesystem::create_directories(textures);
        mesh = {};
        model = {};
        const GSErrCode result = ReadSketchUpModel(IO::Location(file), IO::Location(textures), mesh, model, limits);
        if (result == NoError) {
            ++read;
            EXPECT_FALSE(mesh.triangles.empty()) << file;
            for (const auto& p : mesh.vertices)
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << file;
        } else {
            ++refused;
            EXPECT_FALSE(Error().empty()) << file;
            EXPECT_TRUE(mesh.triangles.empty()) << file;
            // A limit is never what stops a file of this set.
            EXPECT_EQ(Error().find("limite"), std::string::npos) << file << ": " << Error();
        }
    }
    EXPECT_GE(read, 80u);
    std::cerr << files.size() << " modelos: " << read << " lidos, " << refused << " recusados\n";
}

} // namespace
} // namespace Kandelor::Testing
