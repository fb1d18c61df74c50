// The import command end to end with the scripted user: a real model and an IES file become a Lamp part with the
// Lamp tool armed; damaged files and bad textures say so and leave the project as it was.

#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LightSources/IesFileChoice.hpp"
#include "LightSources/ImportFromModel.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "Photometry/IesPhotometry.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/TextFormat.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "api/Attributes.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"
#include "api/PlatformFiles.hpp"
#include "library/PartFile.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include "Support/EnvironmentGuard.hpp"
#include "Support/FileSizeLimit.hpp"
#include "Support/Files.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

namespace Kandelor::Testing {
namespace {

class ImportCommandTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Host::Fixture::SetAddOnModuleFile(std::filesystem::path(SOLVANE_BINARY_DIR) / "Solvane.so");
    }
    void Answer(const std::filesystem::path& model, bool withIes = true) {
        std::string files = "\"" + model.string() + "\"";
        if (withIes)
            files += ", \"" + std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/cu-1.ies\"";
        std::string error;
        ASSERT_TRUE(Host::Fixture::SetAnswers("{\"files\": [" + files + "]}", error)) << error;
    }
    std::vector<std::string> Alerts() const {
        std::vector<std::string> texts;
        for (const auto& line : Host::Fixture::ReportLines())
            if (line.alert)
                texts.push_back(line.text);
        return texts;
    }
    bool HasLine(const std::string& start) const {
        for (const auto& text : ReportTexts())
            if (text.find(start) != std::string::npos)
                return true;
        return false;
    }
    size_t SurfaceCount() const {
        std::vector<API_Attribute> surfaces;
        HostGetAttributesByType(API_MaterialID, &surfaces);
        return surfaces.size();
    }
};

TEST_F(ImportCommandTest, ModelAndIesBecomeAnArmedLampPart) {
    Answer(AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    Commands::ImportLuminaireFromSketchUp();
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_TRUE(HasLine("1 textura(s) copiada(s) para a biblioteca do Add-On (Texturas SketchUp)."));
    EXPECT_TRUE(HasLine("1 material(is) do SketchUp: 1 superficie(s) criada(s), 0 atualizada(s)"));
    EXPECT_TRUE(HasLine("SketchUp: 12 faces, 12 triangulos, 36 vertices lidos -> 12 triangulos"));
    // The flux of the IES file, half a lumen rounding up, and the maintenance factor as a stream writes it.
    std::string ies;
    Photometry::IesPhotometry photometry;
    ASSERT_TRUE(
        Commands::ReadWholeFile(IO::Location(std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/cu-1.ies"), ies));
    ASSERT_TRUE(Photometry::ReadIesText(ies, photometry).ok);
    const std::string flux = Commands::FormatFixed(std::trunc(Photometry::TotalLuminousFlux(photometry) + 0.5), 0);
    const std::vector<std::string> texts = ReportTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Solvane: luminaria criada com 4 triangulos (de 12) e " + flux +
                            " lm (da tabela IES), fator de manutencao 0.8. 1 aresta(s) duplicada(s) na malha de "
                            "origem."),
              texts.end())
        << ::testing::PrintToString(texts);
    EXPECT_TRUE(HasLine("a luminaria esta ativa na ferramenta Iluminacao: clique no plano onde quiser inserir."));
    EXPECT_EQ(Host::Fixture::ToolboxMode(), API_LampID);
    const Host::Value defaults = Host::Fixture::ToolDefaults(API_LampID);
    const std::int32_t part = static_cast<std::int32_t>(defaults["fields"]["libInd"].AsInt());
    ASSERT_GT(part, 0);
    EXPECT_NEAR(defaults["fields"]["a"].AsNumber(), 1.0, 1e-6);
    EXPECT_NEAR(defaults["fields"]["b"].AsNumber(), 1.0, 1e-6);
    EXPECT_TRUE(std::filesystem::is_directory(LibraryFolder() / "Texturas SketchUp"));
    // The temporary images are gone once copied.
    EXPECT_FALSE(std::filesystem::exists(env.PrivateFolder() / "Solvane Texturas"));
}

// Without a temporary folder to read the model's images into, the import stops with the alert that says so.
TEST_F(ImportCommandTest, NoTemporaryFolderStopsWithItsAlert) {
    Answer(AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    WriteText(env.root / "nao-e-pasta", "");
    TestSupport::EnvironmentGuard environment;
    environment.Set("TMPDIR", (env.root / "nao-e-pasta").c_str());
    const size_t surfaces = SurfaceCount();
    Commands::ImportLuminaireFromSketchUp();
    EXPECT_EQ(Alerts(),
              std::vector<std::string>{"Solvane: nao foi possivel localizar a pasta temporaria para as texturas."});
    EXPECT_EQ(SurfaceCount(), surfaces);
    EXPECT_EQ(Host::Fixture::LoadedPartCount(), 0);
}

TEST_F(ImportCommandTest, UnreadableFilesStopWithTheirMessageAndChangeNothing) {
    WriteText(env.root / "modelos" / "lixo.dae", "<COLLADA><asset>");
    WriteText(env.root / "modelos" / "lixo.obj", std::string("\0\1\2\3", 4));
    for (const char* name : {"lixo.dae", "lixo.obj"}) {
        Host::Fixture::ClearReport();
        Answer(env.root / "modelos" / name, false);
        const size_t surfaces = SurfaceCount();
        Commands::ImportLuminaireFromSketchUp();
        ASSERT_EQ(Alerts().size(), 1u) << name;
        EXPECT_NE(Alerts()[0].find("Nao foi possivel abrir o modelo (codigo "), std::string::npos) << Alerts()[0];
        EXPECT_EQ(SurfaceCount(), surfaces);
        EXPECT_EQ(Host::Fixture::LoadedPartCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Texturas SketchUp"));
        EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
    }
}

TEST_F(ImportCommandTest, BadTexturesAreReportedAndNothingIsWrittenOutside) {
    const struct {
        const char* texture;
        const char* says;
    } cases[] = {{"../../fora.png", "recusada"}, {"sumiu.png", "nao encontrada"}};
    WriteText(env.root / "fora.png", "segredo");
    for (const auto& c : cases) {
        Host::Fixture::ClearReport();
        const auto folder = env.root / "m" / "modelo";
        std::filesystem::remove_all(env.root / "m");
        WriteTexturedObj(folder, c.texture);
        Answer(folder / "quadro.obj");
        Commands::ImportLuminaireFromSketchUp();
        bool said = false;
        for (const auto& text : ReportTexts())
            said = said || text.find(c.says) != std::string::npos;
        EXPECT_TRUE(said) << c.texture;
        // Nothing was copied: the refused image stays where it is, and no texture reached the library.
        EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Texturas SketchUp"));
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(env.root / "m"))
            files.push_back(entry.path().filename());
        EXPECT_EQ(files.size(), 3u); // the model's folder, its OBJ and its MTL
    }
}

// Two materials of one name (glTF names need not be unique), one red and one blue, each on one triangle.
std::string TwoPaintsOfOneName() {
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "materials": [{"name": "Pintura", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}},
                {"name": "Pintura", "pbrMetallicRoughness": {"baseColorFactor": [0, 0, 1, 1]}}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 2, "material": 0},
                             {"attributes": {"POSITION": 1}, "indices": 3, "material": 1}]}],
  "buffers": [{"byteLength": 84, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/AACAPwAAAAAAAIA/AAAAAAAAgD8AAIA/AAABAAIAAAABAAIA"}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 72, "byteLength": 6}, {"buffer": 0, "byteOffset": 78, "byteLength": 6}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 1], "max": [1, 1, 1]},
                {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"},
                {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

TEST_F(ImportCommandTest, MaterialsOfOneNameKeepTheirOwnSurfaces) {
    WriteText(env.root / "modelos" / "tintas.gltf", TwoPaintsOfOneName());
    Answer(env.root / "modelos" / "tintas.gltf");
    Commands::ImportLuminaireFromSketchUp();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    std::vector<API_Attribute> surfaces;
    HostGetAttributesByType(API_MaterialID, &surfaces);
    std::map<std::string, std::array<double, 3>> colours;
    for (const auto& surface : surfaces) {
        const Host::Value& c = surface.fields["surfaceRGB"];
        colours[surface.header.name] = {c.At(0).AsNumber(), c.At(1).AsNumber(), c.At(2).AsNumber()};
    }
    ASSERT_EQ(colours.size(), 2u) << ::testing::PrintToString(ReportTexts());
    const auto red = colours.find("SKP Pintura");
    const auto blue = colours.find("SKP Pintura_2");
    ASSERT_NE(red, colours.end());
    ASSERT_NE(blue, colours.end()) << ::testing::PrintToString(ReportTexts());
    EXPECT_EQ(red->second, (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(blue->second, (std::array<double, 3>{0, 0, 1}));
    EXPECT_TRUE(HasLine("2 superficie(s) distinta(s) na malha soldada."));
}

TEST_F(ImportCommandTest, FailedSurfaceStepStopsTheImport) {
    Answer(AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    Host::Fixture::SwitchOff("HostCallUndoableCommand");
    Commands::ImportLuminaireFromSketchUp();
    Host::Fixture::SwitchOff("HostCallUndoableCommand", false);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0],
              "Solvane: As superficies do modelo nao puderam ser criadas; a importacao foi interrompida e o "
              "projeto nao foi alterado.");
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
    EXPECT_FALSE(HasLine("luminaria criada com "));
    EXPECT_EQ(SurfaceCount(), 0u);
}

// The surfaces are made for the part: a host that fails in the middle of writing it (out of memory) takes them back
// with the step, and the import ends with its alert, no part and nothing left in the project.
TEST_F(ImportCommandTest, AFailureWhileThePartIsWrittenTakesBackTheSurfaces) {
    Answer(AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    Host::Fixture::SwitchOff("throw:HostRegisterLibraryPart");
    Commands::ImportLuminaireFromSketchUp();
    Host::Fixture::SwitchOff("throw:HostRegisterLibraryPart", false);
    EXPECT_EQ(Alerts(),
              std::vector<std::string>{"Solvane: A importacao foi interrompida; as superficies do modelo foram "
                                       "desfeitas e o projeto nao foi alterado."});
    EXPECT_TRUE(HasLine("EXCECAO em Solvane - Superficies do SketchUp: "));
    EXPECT_EQ(SurfaceCount(), 0u);
    EXPECT_TRUE(Host::Fixture::UndoNames().empty());
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
}

// An import that fails anywhere (a model that cannot be read, an IES file that cannot be read or is refused, a part
// that cannot be written) leaves the project and the library as it found them: its alert alone, no "SKP" surface, no
// step, no library folder listed or made, no texture, no part. The same import with a readable IES file keeps all
// of them.
TEST_F(ImportCommandTest, AFailedImportLeavesTheProjectAndTheLibraryAsItFoundThem) {
    const auto box = AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    const std::filesystem::path good = std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/cu-1.ies";
    WriteText(env.root / "modelos" / "lixo.dae", "<COLLADA><asset>");
    WriteText(env.root / "ies" / "torto.ies", "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 3 1 1 2 0 0 0\n1 1 10\n0 45\n");
    WriteText(env.root / "ies" / "enorme.ies",
              "IESNA:LM-63-2002\n[MANUFAC] Exemplo\nTILT=NONE\n1 1000 1e308 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n"
              "100 80 50\n");
    const struct {
        const char* what;
        std::filesystem::path model, ies;
        const char* placement; // the placement dialog's answers before its "Criar"
        const char* alert;
    } cases[] = {
        {"a model that cannot be read", env.root / "modelos" / "lixo.dae", good, "",
         "Solvane: Nao foi possivel abrir o modelo (codigo "},
        {"an IES file that does not exist", box, env.root / "ies" / "sumiu.ies", "",
         "Solvane: Nao foi possivel ler o arquivo IES."},
        {"a malformed IES file", box, env.root / "ies" / "torto.ies", "", "Solvane: O arquivo IES foi recusado: "},
        {"an IES file refused as read", box, env.root / "ies" / "enorme.ies", "",
         "Solvane: O arquivo IES foi recusado: "},
        {"a block named .", box, good, R"({"item": 11, "text": "."}, )",
         "Solvane: criacao da library part da luminaria failed: "},
    };
    for (const auto& c : cases) {
        // Each case on a host and a library of its own, so that none passes or fails on what another left.
        SetUp();
        std::filesystem::remove_all(LibraryFolder());
        const std::string before = Host::Fixture::ProjectJson();
        std::string error;
        ASSERT_TRUE(Host::Fixture::SetAnswers(R"({"files": [")" + c.model.string() + R"(", ")" + c.ies.string() +
                                                  R"("], "dialogs": [{"dialog": 32600, "actions": [)" + c.placement +
                                                  R"({"press": 35}]}]})",
                                              error))
            << error;
        Commands::ImportLuminaireFromSketchUp();
        ASSERT_EQ(Alerts().size(), 1u) << c.what << ::testing::PrintToString(Alerts());
        EXPECT_EQ(Alerts()[0].rfind(c.alert, 0), 0u) << c.what << ": " << Alerts()[0];
        EXPECT_TRUE(Host::Fixture::ProjectJson() == before) << c.what << ": the project changed";
        EXPECT_EQ(SurfaceCount(), 0u) << c.what;
        EXPECT_TRUE(Host::Fixture::UndoNames().empty()) << c.what;
        EXPECT_TRUE(Host::Fixture::LibraryFolders().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(LibraryFolder())) << c.what << ": the library folder was left";
        EXPECT_EQ(Host::Fixture::LoadedPartCount(), 0) << c.what;
        EXPECT_EQ(Host::Fixture::ToolboxMode(), 0) << c.what;
    }

    Host::Fixture::ClearReport();
    Answer(box);
    Commands::ImportLuminaireFromSketchUp();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_EQ(SurfaceCount(), 1u);
    EXPECT_EQ(Host::Fixture::UndoNames(), std::vector<std::string>{"Solvane - Superficies do SketchUp"});
    EXPECT_EQ(Host::Fixture::LibraryFolders(), std::vector<std::filesystem::path>{LibraryFolder()});
    EXPECT_EQ(Host::Fixture::LoadedPartCount(), 1);
    // The texture in place, and nothing the copy held on the way.
    std::vector<std::string> textures;
    for (const auto& entry : std::filesystem::directory_iterator(LibraryFolder() / "Texturas SketchUp"))
        textures.push_back(entry.path().filename().string());
    EXPECT_EQ(textures, std::vector<std::string>{"SKP_Texture.png"});
}

// A cancel is no failure: the reduction, the IES file or the placement cancelled after the surfaces were made keeps
// them (one step) and their image in the library, as the previews showed them; no part, no tool armed.
TEST_F(ImportCommandTest, ACancelAfterTheSurfacesKeepsThemAndTheirTextures) {
    const auto box = AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    const std::string ies = std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/cu-1.ies";
    const struct {
        const char* what;
        std::string answers;
    } cases[] = {
        {"the reduction",
         R"({"files": [")" + box.string() + R"("], "dialogs": [{"dialog": 32610, "actions": [{"press": 18}]}]})"},
        {"the IES file choice", R"({"files": [")" + box.string() + R"("]})"},
        {"the placement", R"({"files": [")" + box.string() + R"(", ")" + ies +
                              R"("], "dialogs": [{"dialog": 32600, "actions": [{"press": 36}]}]})"},
    };
    for (const auto& c : cases) {
        SetUp();
        std::filesystem::remove_all(LibraryFolder());
        std::string error;
        ASSERT_TRUE(Host::Fixture::SetAnswers(c.answers, error)) << error;
        Commands::ImportLuminaireFromSketchUp();
        EXPECT_TRUE(Alerts().empty()) << c.what;
        EXPECT_EQ(SurfaceCount(), 1u) << c.what;
        EXPECT_EQ(Host::Fixture::UndoNames(), std::vector<std::string>{"Solvane - Superficies do SketchUp"}) << c.what;
        EXPECT_EQ(Host::Fixture::LibraryFolders(), std::vector<std::filesystem::path>{LibraryFolder()}) << c.what;
        const auto textures = LibraryFolder() / "Texturas SketchUp";
        EXPECT_TRUE(std::filesystem::is_regular_file(textures / "SKP_Texture.png")) << c.what;
        if (std::filesystem::is_directory(textures)) {
            EXPECT_EQ(TestSupport::EntryCount(textures), 1u) << c.what << ": nothing held on the way is left";
        }
        EXPECT_EQ(Host::Fixture::LoadedPartCount(), 0) << c.what;
        EXPECT_EQ(Host::Fixture::ToolboxMode(), 0) << c.what;
    }
}

// A texture that cannot take its place in the library (a folder stands at its name) is a failed copy: reported, and
// the import goes on without textures. The image placed before it gives the name back to the file that had it, and
// nothing the copy held on the way is left.
TEST_F(ImportCommandTest, ATextureCopyThatCannotFinishLeavesTheLibraryAsItWas) {
    const auto folder = env.root / "modelos";
    WriteText(folder / "quadros.obj", "mtllib quadros.mtl\n"
                                      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                      "usemtl Vidro\nf 1/1 2/2 3/3 4/4\nusemtl Pedra\nf 5/1 6/2 7/3 8/4\n");
    WriteText(folder / "quadros.mtl",
              "newmtl Vidro\nKd 1 1 1\nmap_Kd vidro.png\nnewmtl Pedra\nKd 1 1 1\nmap_Kd pedra.png\n");
    const Archicad::RgbaImage image{2, 2, std::vector<std::uint8_t>(16, 128)};
    ASSERT_EQ(Archicad::WritePngFile(image, folder / "vidro.png"), NoError);
    ASSERT_EQ(Archicad::WritePngFile(image, folder / "pedra.png"), NoError);
    ASSERT_EQ(Archicad::EnsureAddOnLibraryLoaded(), NoError);
    const auto textures = LibraryFolder() / "Texturas SketchUp";
    WriteText(textures / "SKP_Vidro.png", "a textura de outro modelo");
    std::filesystem::create_directories(textures / "SKP_Pedra.png");
    Answer(folder / "quadros.obj");
    Commands::ImportLuminaireFromSketchUp();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_TRUE(HasLine("copia das texturas para a biblioteca do Add-On failed: "));
    EXPECT_FALSE(HasLine("textura(s) copiada(s)"));
    std::vector<API_Attribute> surfaces;
    HostGetAttributesByType(API_MaterialID, &surfaces);
    ASSERT_EQ(surfaces.size(), 2u);
    for (const auto& surface : surfaces)
        EXPECT_FALSE(surface.fields["texture"].IsObject()) << surface.header.name << " has no image of the library";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(textures))
        left.push_back(entry.path().lexically_relative(textures).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"SKP_Pedra.png", "SKP_Vidro.png"}));
    EXPECT_EQ(TestSupport::ReadFile(textures / "SKP_Vidro.png"), "a textura de outro modelo");
}

// Another import (another session of the same user) is placing and embedding an image of the same name at this very
// moment: it keeps that name and its image, and this import's image takes a name apart, which its surface points at
// and its part embeds. Nothing of the holds is left once the import ends.
TEST_F(ImportCommandTest, AnImageAnotherImportIsPlacingKeepsItsName) {
    const auto folder = env.root / "m";
    WriteTexturedObj(folder, "vidro.png");
    ASSERT_EQ(Archicad::WritePngFile({2, 2, std::vector<std::uint8_t>(16, 200)}, folder / "vidro.png"), NoError);
    const std::string ours = TestSupport::ReadFile(folder / "vidro.png");
    ASSERT_EQ(Archicad::EnsureAddOnLibraryLoaded(), NoError);
    const auto textures = LibraryFolder() / "Texturas SketchUp";
    WriteText(textures / "SKP_Vidro_claro.png", "a imagem da outra importacao");
    {
        Platform::HeldFileName other;
        ASSERT_EQ(Platform::HoldFileName(textures / "SKP_Vidro_claro.png", other), Platform::FileNameHold::Held);
        Answer(folder / "quadro.obj");
        Commands::ImportLuminaireFromSketchUp();
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    }
    EXPECT_EQ(TestSupport::ReadFile(textures / "SKP_Vidro_claro.png"), "a imagem da outra importacao");
    EXPECT_EQ(TestSupport::ReadFile(textures / "SKP_Vidro_claro_2.png"), ours);
    std::vector<API_Attribute> surfaces;
    HostGetAttributesByType(API_MaterialID, &surfaces);
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0].fields["texture"]["file"].AsString(), (textures / "SKP_Vidro_claro_2.png").string());
    const std::int32_t part =
        static_cast<std::int32_t>(Host::Fixture::ToolDefaults(API_LampID)["fields"]["libInd"].AsInt());
    HostLibrary::PartFile written;
    ASSERT_TRUE(Host::Fixture::ReadPart(part, written));
    const HostLibrary::PartSection* picture = HostLibrary::FindSection(written, HostLibrary::FourCC("GDLP"), 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->data == std::string("image/png", 10) + ours) << "the part embeds this import's image";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(textures))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"SKP_Vidro_claro.png", "SKP_Vidro_claro_2.png"}));
}

TEST_F(ImportCommandTest, PartIsNamedAfterTheModelWithoutItsExtensionAndItsFormat) {
    Answer(AssimpModels() / "Collada/duck.dae");
    Commands::ImportLuminaireFromSketchUp();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const Host::Value defaults = Host::Fixture::ToolDefaults(API_LampID);
    const std::int32_t part = static_cast<std::int32_t>(defaults["fields"]["libInd"].AsInt());
    ASSERT_GT(part, 0);
    EXPECT_EQ(Archicad::LibraryPartName(part).ToCStr(GS::CC_UTF8), std::string("duck - cu-1"));
    HostLibrary::PartFile file;
    ASSERT_TRUE(Host::Fixture::ReadPart(part, file));
    const auto* script = HostLibrary::FindSection(file, HostLibrary::FourCC("3DSC"));
    ASSERT_NE(script, nullptr);
    const std::string text(script->data.begin(), script->data.end());
    EXPECT_NE(text.find("a partir do modelo COLLADA \"duck.dae\" e do arquivo IES \"cu-1.ies\""), std::string::npos);
    EXPECT_EQ(text.find("SketchUp \"duck"), std::string::npos);
    // Nothing of the import is left in the private folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(env.PrivateFolder()))
        EXPECT_EQ(entry.path().filename().string().find("Solvane Texturas"), std::string::npos) << entry.path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(env.PrivateFolder()))
        EXPECT_EQ(entry.path().filename().string().find("vista_inferior"), std::string::npos) << entry.path();
    EXPECT_EQ(Commands::ModelFormatName("x.GLB"), "glTF binario");
    EXPECT_EQ(Commands::ModelStem(GS::UniString("a.b.obj")).ToCStr(GS::CC_UTF8), std::string("a.b"));
}

TEST_F(ImportCommandTest, CancellingTheFileChoiceDoesNothing) {
    Commands::ImportLuminaireFromSketchUp();
    EXPECT_TRUE(ReportTexts().empty());
    EXPECT_EQ(SurfaceCount(), 0u);
}

TEST(ImportCommandRules, SetRealParameterOnlyTouchesTheNamedOne) {
    API_AddParType** list = reinterpret_cast<API_AddParType**>(BMAllocateHandle(2 * sizeof(API_AddParType), 0, 0));
    ASSERT_NE(list, nullptr);
    new (&(*list)[0]) API_AddParType();
    new (&(*list)[1]) API_AddParType();
    std::strcpy((*list)[0].name, "A");
    std::strcpy((*list)[1].name, "ZZYZX");
    Commands::SetRealParameter(list, 2, "ZZYZX", 0.35);
    Commands::SetRealParameter(list, 2, "zzyzx", 9.0);
    Commands::SetRealParameter(nullptr, 2, "ZZYZX", 9.0);
    Commands::SetRealParameter(list, 0, "ZZYZX", 9.0);
    EXPECT_EQ((*list)[0].value.real, 0.0);
    EXPECT_EQ((*list)[1].value.real, 0.35);
    BMKillHandle(reinterpret_cast<GSHandle*>(&list));
}

} // namespace
} // namespace Kandelor::Testing
