// Real models that nobody here wrote, through reader, surfaces and part content: a Lamp part of the model's size
// with its "SKP" surfaces, textures in the library, a plan outline and a view from below.

#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/LibraryFolder.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LibraryParts/MeshSimplification.hpp"
#include "LibraryParts/PlanSymbolReader.hpp"
#include "LibraryParts/TriangleMesh.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "LightSources/ModelUnits.hpp"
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

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Kandelor::Testing {
namespace {

using namespace Archicad;

// Reads the test data's cu-1.ies as text and parses it. A failed parse is recorded as a test
// failure, but the photometry is still returned, so the import that uses it goes on.
Photometry::IesPhotometry TestPhotometry() {
    std::ifstream in(std::filesystem::path(SOLVANE_TESTDATA_DIR) / "ies-external/cu-1.ies", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Photometry::IesPhotometry photometry;
    EXPECT_TRUE(Photometry::ReadIesText(text.str(), photometry).ok);
    return photometry;
}

// Runs the import steps end to end against the host fixture. Each Import fills read, model, part,
// partIndex and the three surface counts, which the tests then check. SetUp loads the add-on
// library first, because every host call below needs it.
class LuminaireFromModelTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The module path must be set before EnsureAddOnLibraryLoaded so the load finds the built
        // module. If loading fails, ASSERT_EQ ends SetUp and the test body never runs.
        Host::Fixture::SetAddOnModuleFile(std::filesystem::path(SOLVANE_BINARY_DIR) / "Solvane.so");
        ASSERT_EQ(EnsureAddOnLibraryLoaded(), NoError);
    }

    // What the import command does between the model file and the part, without its dialogs.
    void Import(const std::filesystem::path& file) {
        // The texture folder is emptied and recreated on every call, so textures from an earlier
        // import in the same test do not remain.
        const auto textures = env.root / "texturas";
        std::filesystem::remove_all(textures);
        std::filesystem::create_directories(textures);
        // Reading fills read with the triangles and model with its materials, warnings and error.
        // On failure, the text of model.error becomes the assertion message.
        ASSERT_EQ(ReadSketchUpModel(IO::Location(file), IO::Location(textures), read, model), NoError)
            << model.error.ToCStr(GS::CC_UTF8);
        // The unit dialog's usual choice for the format (an OBJ is y up).
        const ModelFormatRules rules = RulesForModelFile(file.filename().string());
        // Only formats whose rules ask for a unit are rescaled, using the choice the dialog would
        // offer. Other formats keep the file's own units in read.
        if (rules.asksUnit)
            ApplyModelUnits(read, model, rules.usual);
        IO::Location library;
        ASSERT_EQ(AddOnLibraryFolder(library), NoError);
        std::uint64_t copied = 0;
        CopiedTextures copies;
        // Copies every material texture into the add-on library folder. copied receives the count
        // and copies records each copy, which is then passed to KeepCopiedTextures.
        ASSERT_EQ(CopySketchUpTextures(model.materials, library, copied, copies), NoError);
        KeepCopiedTextures(copies);
        SurfaceCounts counts;
        // Surface creation runs inside an undoable host command, as the import command does.
        // counts returns created, updated and failed, and the tests compare these with the number
        // of materials.
        ASSERT_EQ(HostCallUndoableCommand("Solvane - Superficies do SketchUp",
                                          [&] { return CreateSketchUpSurfaces(model.materials, read, counts); }),
                  NoError);
        created = counts.created;
        updated = counts.updated;
        failed = counts.failed;
        const TriangleMesh welded = WeldTriangleMesh(read, 1e-6);
        ElementMesh body = BuildElementMesh(welded);
        MarkVisibleEdges(body, 30, {});
        // The box is measured before the body moves and is kept as measured. The offset passed is
        // the centre of the footprint in x and y plus the lowest z. For example, a box spanning x
        // 2..4 and y 0..1 gives the offset (3, 0.5, minZ).
        part.box = VertexBounds(body.points);
        TranslateElementMesh(body,
                             {(part.box.minX + part.box.maxX) / 2, (part.box.minY + part.box.maxY) / 2, part.box.minZ});
        part.mesh = body;
        // The settings carry only the IES file name, while the parsed photometry is passed
        // separately. The model file's stem, e.g. "duck" for duck.dae, is also handed to the part
        // builder.
        Photometry::LuminaireSettings settings;
        settings.iesFileName = "cu-1.ies";
        ASSERT_EQ(Commands::BuildSketchUpLuminairePart(part, "teste", TestPhotometry(), settings,
                                                       GS::UniString(file.stem().c_str()), partIndex),
                  NoError);
    }

    // Holds the state of the last Import. The tests reset read and model to empty before each
    // further Import, so no earlier import's triangles or materials carry over.
    TriangleMesh read;
    SketchUpModel model;
    Commands::LuminairePartMesh part;
    // This is the library index the part builder returns. The tests read the part's parameters and
    // its file, and place a lamp, all through this index.
    std::int32_t partIndex = 0;
    // Copied from the surface counts at the end of every Import.
    std::uint64_t created = 0, updated = 0, failed = 0;
};

TEST_F(LuminaireFromModelTest, RealModelsBecomeLampPartsOfTheirSize) {
    // Each case pairs a real model file with the number of its materials that are textured, e.g. 4
    // for spider.obj.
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
        // A and B must equal the x and y extents of the read mesh, i.e. the model's size after any
        // unit change. Moving the body does not alter extents, so MeshBounds(read) is compared
        // directly. The parameter handle is disposed after the check.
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
        // Every model material needs a surface named "SKP " plus its name. For a colour-only
        // material, the first surfaceRGB component must be red/255; for example, red 204 gives
        // 0.8.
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
        // Every textured material's file must exist directly inside the library's "Texturas
        // SketchUp" folder. The number of such materials must match the case.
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
        // The streamed message is built only when the check fails, so front() is reached only when
        // warnings holds something.
        EXPECT_TRUE(model.warnings.empty()) << model.warnings.front();
        // The view from below is embedded (a GDLP picture beside the textures).
        size_t pictures = 0;
        for (const auto& s : file.sections)
            pictures += s.code == HostLibrary::FourCC("GDLP") ? 1 : 0;
        EXPECT_GE(pictures, 1u);
        // For a person to look at: SOLVANE_TEST_PNG_DIR keeps each view from below (the last embedded picture:
        // "image/png", a zero, the PNG).
        if (const char* keep = std::getenv("SOLVANE_TEST_PNG_DIR")) {
            const HostLibrary::PartSection* view = nullptr;
            for (const auto& section : file.sections)
                if (section.code == HostLibrary::FourCC("GDLP"))
                    view = &section;
            ASSERT_NE(view, nullptr);
            const std::string bytes(view->data.begin(), view->data.end());
            std::ofstream(std::filesystem::path(keep) / (c.file.stem().string() + "-inferior.png"), std::ios::binary)
                << bytes.substr(bytes.find('\0') + 1);
        }
        // The plan outline, drawn by the host at the placed lamp, covers the model's box.
        Host::Fixture::ElementSpec spec;
        // Places a lamp of the new part through the fixture so the host draws its plan symbol.
        // ReadLuminairePlanSymbol returns the symbol's fills plus messages that explain an empty
        // result.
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
        // The bounds start at plus and minus 1e9, so the first outline point sets all four.
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const auto& f : drawing.fills)
            for (const auto& p : f.outline) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        // The tolerance is 1% of the larger of A and B; for example, A 0.5 and B 0.3 give 0.005.
        // The outline must span A by B and be centred on the lamp's origin, matching the footprint
        // centring done in Import.
        const double tolerance = 0.01 * std::max(a, b);
        EXPECT_NEAR(maxX - minX, a, tolerance);
        EXPECT_NEAR(maxY - minY, b, tolerance);
        EXPECT_NEAR((maxX + minX) / 2, 0.0, tolerance);
        EXPECT_NEAR((maxY + minY) / 2, 0.0, tolerance);
    }
}

// A first import creates one surface per material. Re-importing the same file must find all of
// them, update each one and create none.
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

namespace Kandelor::Testing {
namespace {

// Welding the duck gives 4212 triangles. Each target is llround(4212 × ratio): 0.25 → 1053, 0.1 →
// 421.2 → 421, 0.33 → 1389.96 → 1390, 0.5 → 2106, 0.07 → 294.84 → 295. The kept count must equal
// the target or exceed it by one.
TEST_F(LuminaireFromModelTest, ReductionKeepsAtLeastTheTrianglesAsked) {
    const auto textures = env.root / "texturas";
    // Unlike Import, this test does not empty the texture folder first.
    std::filesystem::create_directories(textures);
    ASSERT_EQ(ReadSketchUpModel(IO::Location(AssimpModels() / "Collada/duck.dae"), IO::Location(textures), read, model),
              NoError);
    const TriangleMesh welded = WeldTriangleMesh(read, 1e-6);
    ASSERT_EQ(welded.triangles.size(), 4212u);
    for (const double ratio : {0.25, 0.1, 0.33, 0.5, 0.07}) {
        SimplifyOptions options; // as the reduction dialog asks
        options.targetRatio = ratio;
        options.minTriangles = 4;
        options.boundaryWeight = 1000.0;
        options.featureAngle = 90.0;
        // Rounding to the nearest integer, not truncating, is what makes 0.33 give 1390 rather
        // than 1389.
        const std::uint64_t target = static_cast<std::uint64_t>(std::llround(4212 * ratio));
        const auto kept = SimplifyTriangleMesh(welded, options).triangles.size();
        EXPECT_GE(kept, target) << ratio;
        EXPECT_LE(kept, target + 1) << ratio;
    }
}

// The lambda builds a closed box 0.1 high with an sx by sy footprint, from 8 corners and 12
// triangles (two per face). Both parts are written before either file is checked, so the first
// view's file must survive the second write.
TEST_F(LuminaireFromModelTest, EachImportWritesItsViewFromBelowToAFileOfItsOwn) {
    // Two imports in flight at once: a box and a narrow bar, each with its view written before either part is.
    auto body = [](double sx, double sy) {
        TriangleMesh mesh;
        const double c[8][3] = {{0, 0, 0},   {sx, 0, 0},   {sx, sy, 0},   {0, sy, 0},
                                {0, 0, 0.1}, {sx, 0, 0.1}, {sx, sy, 0.1}, {0, sy, 0.1}};
        for (const auto& p : c)
            mesh.vertices.push_back({p[0], p[1], p[2]});
        const std::uint32_t t[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
        for (const auto& tri : t)
            mesh.triangles.push_back({tri[0], tri[1], tri[2]});
        // materials and frames each get one entry per triangle, matching the 12 triangles added
        // above.
        mesh.materials.assign(12, -1);
        mesh.frames.resize(12);
        Commands::LuminairePartMesh part;
        part.mesh = BuildElementMesh(mesh);
        part.box = VertexBounds(part.mesh.points);
        return part;
    };
    std::vector<std::filesystem::path> files;
    std::vector<std::uintmax_t> sizes;
    for (const auto& part : {body(0.6, 0.6), body(0.6, 0.05)}) {
        GS::Array<EmbeddedPicture> pictures;
        PlanRepresentation plan;
        ASSERT_TRUE(Commands::WriteLuminaireViewImages(part, {}, pictures, plan));
        ASSERT_EQ(pictures.size(), 1u);
        std::filesystem::path file;
        ASSERT_EQ(pictures[0].file.ToPath(&file), NoError);
        files.push_back(file);
    }
    // The two views must go to different paths, and each file name must begin with
    // "vista_inferior_".
    ASSERT_NE(files[0], files[1]);
    for (const auto& file : files) {
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_EQ(file.filename().string().rfind("vista_inferior_", 0), 0u) << file;
        RgbaImage image;
        ASSERT_EQ(LoadImageFile(file, 2048, image), NoError) << file;
        // Width × 10000 + height packs both dimensions into one number; for example, 512 by 64
        // gives 5120064. For heights below 10000, two different sizes always give different
        // numbers.
        sizes.push_back(static_cast<std::uintmax_t>(image.width) * 10000 + image.height);
    }
    // The square's view is square; the bar's is long and thin: each file holds its own import's view.
    EXPECT_NE(sizes[0], sizes[1]);
}

} // namespace
} // namespace Kandelor::Testing
