// Real models that nobody here wrote, through reader, surfaces and part content: a Lamp part of the model's size
// with its "SKP" surfaces, textures in the library, a plan outline and a view from below.

#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LibraryParts/PlanSymbolReader.hpp"
#include "LibraryParts/TriangleMesh.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "LightSources/SketchUpLuminairePart.hpp"
#include "LightSources/SketchUpReader.hpp"
#include "LightSources/SketchUpSurfaces.hpp"

#include "api/Attributes.hpp"
#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/Undo.hpp"
#include "library/PartFile.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Kandelor::Testing {
namespace {

using namespace Archicad;

Photometry::IesPhotometry TestPhotometry() {
    std::ifstream in(std::filesystem::path(SOLVANE_TESTDATA_DIR) / "ies-external/cu-1.ies", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Photometry::IesPhotometry photometry;
    EXPECT_TRUE(Photometry::ReadIesText(text.str(), photometry).ok);
    return photometry;
}

class LuminaireFromModelTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Host::Fixture::SetAddOnModuleFile(std::filesystem::path(SOLVANE_BINARY_DIR) / "Solvane.so");
        ASSERT_EQ(EnsureAddOnLibraryLoaded(), NoError);
    }

    // What the import command does between the model file and the part, without its dialogs.
    void Import(const std::filesystem::path& file) {
        const auto textures = env.root / "texturas";
        std::filesystem::remove_all(textures);
        std::filesystem::create_directories(textures);
        ASSERT_EQ(ReadSketchUpModel(IO::Location(file), IO::Location(textures), read, model), NoError)
            << model.error.ToCStr(GS::CC_UTF8);
        IO::Location library;
        ASSERT_EQ(AddOnLibraryFolder(library), NoError);
        std::uint64_t copied = 0;
        ASSERT_EQ(CopySketchUpTextures(model.materials, library, copied), NoError);
        SurfaceCounts counts;
        ASSERT_EQ(HostCallUndoableCommand("Solvane - Superficies do SketchUp",
                                          [&] { return CreateSketchUpSurfaces(model.materials, read, counts); }),
                  NoError);
        created = counts.created;
        updated = counts.updated;
        failed = counts.failed;
        const TriangleMesh welded = WeldTriangleMesh(read, 1e-6);
        ElementMesh body = BuildElementMesh(welded);
        MarkVisibleEdges(body, 30, {});
        part.box = VertexBounds(body.points);
        TranslateElementMesh(body,
                             {(part.box.minX + part.box.maxX) / 2, (part.box.minY + part.box.maxY) / 2, part.box.minZ});
        part.mesh = body;
        Photometry::LuminaireSettings settings;
        settings.iesFileName = "cu-1.ies";
        ASSERT_EQ(Commands::BuildSketchUpLuminairePart(part, "teste", TestPhotometry(), settings,
                                                       GS::UniString(file.stem().c_str()), partIndex),
                  NoError);
    }

    TriangleMesh read;
    SketchUpModel model;
    Commands::LuminairePartMesh part;
    std::int32_t partIndex = 0;
    std::uint64_t created = 0, updated = 0, failed = 0;
};

TEST_F(LuminaireFromModelTest, RealModelsBecomeLampPartsOfTheirSize) {
    const struct {
        std::filesystem::path file;
        size_t texturedMaterials;
    } cases[] = {
        {AssimpModels() / "Collada/duck.dae", 1},
        {AssimpModels() / "OBJ/spider.obj", 4},
        {AssimpModels() / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        read = {};
        model = {};
        Import(c.file);
        // Size in metres: A, B and ZZYZX are the model's box.
        double a = 0, b = 0;
        API_AddParType** parameters = nullptr;
        ASSERT_EQ(HostGetLibraryPartParams(partIndex, &a, &b, &parameters), NoError);
        const Box3D box = MeshBounds(read);
        EXPECT_NEAR(a, box.maxX - box.minX, 1e-6);
        EXPECT_NEAR(b, box.maxY - box.minY, 1e-6);
        HostDisposeAddPars(&parameters);
        HostLibrary::PartFile file;
        ASSERT_TRUE(Host::Fixture::ReadPart(partIndex, file));
        EXPECT_EQ(file.type, 5);
        // Surfaces "SKP <material>" with the model's colours.
        std::vector<API_Attribute> surfaces;
        ASSERT_EQ(HostGetAttributesByType(API_MaterialID, &surfaces), NoError);
        for (const auto& m : model.materials) {
            const std::string name = "SKP " + m.name.ToCStr(GS::CC_UTF8);
            const auto found = std::find_if(surfaces.begin(), surfaces.end(),
                                            [&](const API_Attribute& s) { return s.header.name == name; });
            ASSERT_NE(found, surfaces.end()) << name;
            if (m.colourOnly) {
                EXPECT_NEAR(found->fields["surfaceRGB"].At(0).AsNumber(), m.red / 255.0, 1e-9);
            }
        }
        // Textures in the library's "Texturas SketchUp".
        size_t textured = 0;
        for (const auto& m : model.materials) {
            if (!m.textured)
                continue;
            ++textured;
            std::filesystem::path path;
            ASSERT_EQ(m.textureFile.ToPath(&path), NoError);
            EXPECT_EQ(path.parent_path(), LibraryFolder() / "Texturas SketchUp");
            EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        }
        EXPECT_EQ(textured, c.texturedMaterials);
        EXPECT_TRUE(model.warnings.empty()) << model.warnings.front();
        // The view from below is embedded (a GDLP picture beside the textures).
        size_t pictures = 0;
        for (const auto& s : file.sections)
            pictures += s.code == HostLibrary::FourCC("GDLP") ? 1 : 0;
        EXPECT_GE(pictures, 1u);
        // For a person to look at: SOLVANE_TEST_PNG_DIR keeps each view from below.
        if (const char* keep = std::getenv("SOLVANE_TEST_PNG_DIR")) {
            IO::Location temporary;
            std::filesystem::path folder;
            ASSERT_EQ(HostGetSpecialFolder(7, &temporary), NoError);
            ASSERT_EQ(temporary.ToPath(&folder), NoError);
            std::filesystem::copy_file(folder / "Solvane Vista" / "vista_inferior.png",
                                       std::filesystem::path(keep) / (c.file.stem().string() + "-inferior.png"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The plan outline, drawn by the host at the placed lamp, covers the model's box.
        Host::Fixture::ElementSpec spec;
        spec.type = API_LampID;
        API_Element element;
        API_ObjectType object;
        object.libInd = partIndex;
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        const API_Guid lamp = Host::Fixture::AddElement(spec);
        std::vector<std::string> messages;
        const PlanSymbolDrawing drawing = ReadLuminairePlanSymbol(lamp.ToString(), messages);
        ASSERT_FALSE(drawing.fills.empty()) << (messages.empty() ? "" : messages.front());
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const auto& f : drawing.fills)
            for (const auto& p : f.outline) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        const double tolerance = 0.01 * std::max(a, b);
        EXPECT_NEAR(maxX - minX, a, tolerance);
        EXPECT_NEAR(maxY - minY, b, tolerance);
        EXPECT_NEAR((maxX + minX) / 2, 0.0, tolerance);
        EXPECT_NEAR((maxY + minY) / 2, 0.0, tolerance);
    }
}

TEST_F(LuminaireFromModelTest, SecondImportUpdatesTheSurfaces) {
    Import(AssimpModels() / "Collada/duck.dae");
    EXPECT_EQ(created, model.materials.size());
    read = {};
    model = {};
    Import(AssimpModels() / "Collada/duck.dae");
    EXPECT_EQ(created, 0u);
    EXPECT_EQ(updated, model.materials.size());
    EXPECT_EQ(failed, 0u);
    // Surfaces that exist but cannot be changed are failures, never "updated"; their triangles keep the surface.
    Host::Fixture::SwitchOff("HostModifyAttribute");
    read = {};
    model = {};
    Import(AssimpModels() / "Collada/duck.dae");
    EXPECT_EQ(updated, 0u);
    EXPECT_EQ(failed, model.materials.size());
    for (const auto m : read.materials)
        EXPECT_GE(m, 1);
}

} // namespace
} // namespace Kandelor::Testing
