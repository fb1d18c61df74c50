#include "NewLightSources/CommandFixture.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "Commands/PlacedObjects.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LightSources/IesFileChoice.hpp"

#include "api/Attributes.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;
using NewLightSourcesTest::TestIes;

namespace {

class AddIesCommandTest : public NewLightSourcesTest::CommandTest {
protected:
    // The user picks the file and presses "Criar" after the given actions.
    void AnswerCreate(const std::string& file, const std::string& actions = "") {
        Answers(R"({"files": [")" + file + R"("], "dialogs": [{"dialog": 32600, "actions": [)" + actions +
                R"({"press": 35}]}]})");
    }
};

TEST_F(AddIesCommandTest, RefusalsSayWhyAndChangeNothing) {
    const API_Guid a = PlaceObject(API_ObjectID, 1, 1);
    const API_Guid b = PlaceObject(API_ObjectID, 2, 1);
    Fixture::ElementSpec wall;
    wall.type = API_WallID;
    const API_Guid w = Fixture::AddElement(wall);
    const struct {
        std::vector<API_Guid> selection;
        const char* alert;
    } cases[] = {
        {{}, "Selecione um objeto de luminaria (Objeto ou Iluminacao) antes de rodar o comando."},
        {{w}, "Nenhum Objeto ou objeto de Iluminacao na selecao."},
        {{a, w, b}, "Selecione apenas UM objeto - cada luminaria recebe o seu proprio arquivo IES."},
    };
    const std::string before = ElementsState();
    for (const auto& c : cases) {
        Fixture::ClearReport();
        Fixture::Select(c.selection);
        AnswerCreate(TestIes("cu-3.ies"));
        K::Commands::AddIesToSelectedObject();
        EXPECT_EQ(Lines(), std::vector<std::string>{std::string("! Solvane: ") + c.alert});
        EXPECT_TRUE(Fixture::User().fileDialogsShown.empty()); // refused before the file is asked for
        EXPECT_EQ(ElementsState(), before);
    }
    // An object and a wall: the object is taken; cancelling the file or the dialog changes nothing either.
    Fixture::ClearReport();
    Fixture::Select({w, a});
    Answers(R"({"files": [null]})");
    K::Commands::AddIesToSelectedObject();
    EXPECT_EQ(Fixture::User().fileDialogsShown.size(), 1u);
    Answers(R"({"files": [")" + TestIes("cu-3.ies") +
            R"("], "dialogs": [{"dialog": 32600, "actions": [{"press": 36}]}]})");
    K::Commands::AddIesToSelectedObject();
    EXPECT_EQ(Fixture::User().dialogsShown.size(), 1u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ElementsState(), before);
    EXPECT_EQ(Fixture::LoadedPartCount(), 1);
}

TEST_F(AddIesCommandTest, ObjectBecomesALampOfANewPartWithTheFilesPhotometryInOneUndoableStep) {
    const API_Guid object = PlaceObject(API_ObjectID, 2, 3);
    Fixture::Select({object});
    AnswerCreate(TestIes("cu-3.ies"), R"({"item": 13, "value": 0.7}, {"item": 47, "value": 2},)");
    K::Commands::AddIesToSelectedObject();

    const auto lamps = Fixture::Elements(API_LampID);
    ASSERT_EQ(lamps.size(), 1u) << ::testing::PrintToString(Lines());
    EXPECT_EQ(Fixture::Element(object), nullptr);
    API_Element lamp;
    lamp.header.guid = lamps[0];
    ASSERT_EQ(HostGetElement(&lamp), NoError);
    const API_ObjectType placed = ElementFields::GetObject(lamp);
    EXPECT_DOUBLE_EQ(placed.x, 2.0);
    EXPECT_DOUBLE_EQ(placed.level, 2.7);
    EXPECT_NE(placed.libInd, sourcePart);
    EXPECT_EQ(K::Archicad::LibraryPartName(placed.libInd).ToCStr(GS::CC_UTF8), "Downlight - cu-3");

    // The part's contract gives the file's photometry back.
    const K::Photometry::IesPhotometry original = NewLightSourcesTest::ReadTestIes("cu-3.ies");
    K::Photometry::IesPhotometry stored;
    std::vector<K::Photometry::ContractParameter> contract;
    ASSERT_TRUE(ReadPartPhotometry(placed.libInd, stored, &contract));
    const double flux = K::Photometry::TotalLuminousFlux(original);
    EXPECT_NEAR(flux, 13359.57, 13359.57 * 0.005); // the reference tool's flux of this file
    ASSERT_NO_FATAL_FAILURE(NewLightSourcesTest::ExpectSamePhotometry(stored, original));
    EXPECT_EQ(stored.verticalAngles, original.verticalAngles);
    EXPECT_EQ(stored.horizontalAngles, original.horizontalAngles);
    const auto* mf = K::Photometry::FindContractParameter(contract, "kdMaintenanceFactor");
    ASSERT_NE(mf, nullptr);
    EXPECT_DOUBLE_EQ(mf->value, 0.7);
    const auto* flange = K::Photometry::FindContractParameter(contract, "kdFlangeDepth");
    ASSERT_NE(flange, nullptr);
    EXPECT_DOUBLE_EQ(flange->value, 0.02);
    EXPECT_NE(K::Photometry::FindContractParameter(contract, "kdContractVersion"), nullptr);

    const auto lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "Solvane: fotometria: " + std::to_string(static_cast<long long>(flux + 0.5)) +
                                           " lm (da tabela), fator de manutencao 0.700000");
    EXPECT_EQ(lines.back(), "Solvane: objeto colocado substituido por uma luminaria no mesmo lugar (Ctrl+Z desfaz).");
    EXPECT_EQ(Fixture::UndoNames(), std::vector<std::string>{"Solvane: adicionar fotometria IES"});
    EXPECT_EQ(Fixture::ReportShownCount(), 1);

    ASSERT_TRUE(Fixture::Undo());
    EXPECT_NE(Fixture::Element(object), nullptr);
    EXPECT_TRUE(Fixture::Elements(API_LampID).empty());
}

TEST_F(AddIesCommandTest, LampKeepsItsElementAndTypeBFluxIsNotShownAsZero) {
    const API_Guid lamp = PlaceObject(API_LampID, 0, 0);
    Fixture::Select({lamp});
    AnswerCreate(TestIes("flood-typeB-1.ies"));
    K::Commands::AddIesToSelectedObject();
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Solvane: fotometria: fluxo nao calculado (fotometria tipo A/B), fator de manutencao 0.800000");
    EXPECT_EQ(lines.back(), "Solvane: objeto colocado trocado pela luminaria (mesmo elemento).");
    ASSERT_NE(Fixture::Element(lamp), nullptr);
    API_Element element;
    element.header.guid = lamp;
    ASSERT_EQ(HostGetElement(&element), NoError);
    EXPECT_NE(ElementFields::GetObject(element).libInd, sourcePart);
}

// A file whose intensities pass what the calculation holds is refused as it is read (no part: its flux would be
// stored as infinite); so is one of a negative multiplier, whose light Radiance would take as none.
TEST_F(AddIesCommandTest, FluxOutOfRangeAndANegativeMultiplierAreRefused) {
    // cu-3 with its candela multiplier changed: one beyond the calculation's range, and a negative one.
    std::ifstream original(TestIes("cu-3.ies"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    const std::string multiplier = "1 -1 1.0043784 ";
    ASSERT_NE(text.find(multiplier), std::string::npos);
    const struct {
        const char* file;
        const char* value;
        const char* says;
    } cases[] = {
        {"enorme.ies", "1e306",
         "! Solvane: O arquivo IES foi recusado: multiplicador de candela: 1e+306 passa de 7.85e+23, o maximo que o "
         "calculo comporta"},
        {"negativo.ies", "-1",
         "! Solvane: O arquivo IES foi recusado: multiplicador de candela: -1 e negativo, o calculo nao aceita luz "
         "negativa"},
    };
    for (const auto& c : cases) {
        std::string changed = text;
        changed.replace(changed.find(multiplier), multiplier.size(), std::string("1 -1 ") + c.value + " ");
        std::ofstream(env.root / c.file, std::ios::binary) << changed;
        Fixture::ClearReport();
        const API_Guid lamp = PlaceObject(API_LampID, 0, 0);
        Fixture::Select({lamp});
        AnswerCreate((env.root / c.file).string());
        K::Commands::AddIesToSelectedObject();
        const auto lines = Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.says), lines.end()) << ::testing::PrintToString(lines);
        for (const auto& line : lines)
            EXPECT_EQ(line.find("-9223372036854775808"), std::string::npos) << line;
    }
}

// A flux of exactly 1234.5 lm reads 1235 lm: half a lumen rounds up, never to the even neighbour.
TEST_F(AddIesCommandTest, HalfALumenRoundsUp) {
    std::ifstream original(TestIes("cu-3.ies"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    const std::string multiplier = "1 -1 1.0043784 ";
    ASSERT_NE(text.find(multiplier), std::string::npos);
    auto withMultiplier = [&](double m) {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, m).ptr; // shortest text that reads back as m
        std::string changed = text;
        changed.replace(changed.find(multiplier), multiplier.size(), "1 -1 " + std::string(digits, end) + " ");
        return changed;
    };
    auto fluxOf = [](const std::string& ies) {
        K::Photometry::IesPhotometry photometry;
        return K::Photometry::ReadIesText(ies, photometry).ok ? K::Photometry::TotalLuminousFlux(photometry) : -1.0;
    };
    // The multiplier whose flux is 1234.5 to the last bit, found one step of the double at a time.
    double m = 1.0043784 * 1234.5 / fluxOf(text);
    for (int step = 0; step < 4000 && fluxOf(withMultiplier(m)) != 1234.5; ++step)
        m = std::nextafter(m, fluxOf(withMultiplier(m)) < 1234.5 ? 1.0 : 0.0);
    ASSERT_EQ(fluxOf(withMultiplier(m)), 1234.5);
    std::ofstream(env.root / "meio.ies", std::ios::binary) << withMultiplier(m);

    const API_Guid lamp = PlaceObject(API_LampID, 0, 0);
    Fixture::Select({lamp});
    AnswerCreate((env.root / "meio.ies").string());
    K::Commands::AddIesToSelectedObject();
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Solvane: fotometria: 1235 lm (da tabela), fator de manutencao 0.800000");
}

TEST_F(AddIesCommandTest, SwapOnALockedLayerKeepsTheElementAndSaysThePartExists) {
    const API_AttributeIndex locked = Fixture::AddLayer("Travada");
    const API_Guid object = PlaceObject(API_ObjectID, 0, 0, 2.7, 0, false, 0, locked);
    Fixture::SetLayerFlags(locked, 0x0004);
    Fixture::Select({object});
    AnswerCreate(TestIes("cu-3.ies"));
    const std::string before = ElementsState();
    K::Commands::AddIesToSelectedObject();
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("! Solvane: Trocar o objeto colocado pela luminaria failed: ", 0), 0u)
        << "an alert: the command failed\n"
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(),
              "Solvane: a peca foi criada e esta na biblioteca Solvane; o objeto colocado nao foi trocado.");
    EXPECT_EQ(ElementsState(), before);
    EXPECT_EQ(Fixture::LoadedPartCount(), 2);
}

TEST_F(AddIesCommandTest, SectionElementStandsForItsObjectAndBodiesComeInTheObjectsFrame) {
    // Rotated 90 degrees, mirrored, on the upper storey: the body comes back standing on its own origin.
    const API_Guid object = PlaceObject(API_ObjectID, 5, 1, 0.4, std::acos(-1.0) / 2, true, 1);
    Host::Value red = Host::Value::MakeObject();
    red["surfaceRGB"] = Host::Value(Host::Value::Array{1.0, 0.0, 0.0});
    const API_AttributeIndex surface = Fixture::AddAttribute(API_MaterialID, "Vermelho", red);
    Host::Value& mesh = Host::TheProject().model.elements[object].fields["mesh3d"];
    Host::Value material = Host::Value::MakeObject();
    material["surface"] = surface;
    mesh["materials"].Push(material);
    mesh["bodyMaterial"] = 0;
    const std::int32_t db = Fixture::AddDatabase(2, "Corte A");
    const API_Guid cut = Fixture::AddSectionElement(object, db);
    Fixture::Select({cut});
    API_Element chosen;
    std::string error;
    ASSERT_TRUE(K::Commands::SelectedLuminaireObject(chosen, error)) << error;
    EXPECT_EQ(chosen.header.guid, object);

    K::Commands::PreviewMesh preview;
    K::Commands::ReadObjectPreviewMesh(chosen, preview);
    ASSERT_FALSE(preview.mesh.triangles.empty());
    // The body's surface brings its colour into the preview.
    ASSERT_EQ(preview.surfaceColours.size(), 1u);
    const auto colour = preview.surfaceColours.begin()->second;
    EXPECT_EQ(colour.red, 255);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 0);
    const auto box = K::Archicad::MeshBounds(preview.mesh);
    EXPECT_NEAR(box.minX, -0.1, 1e-9);
    EXPECT_NEAR(box.maxY, 0.1, 1e-9);
    EXPECT_NEAR(box.minZ, 0.0, 1e-9);
    EXPECT_NEAR(box.maxZ, 0.1, 1e-9);

    // A point 1 m along the object's rotated x axis, 3.4 + 0.5 m up: x 1 before mirroring, so -1 after.
    std::vector<K::Archicad::Point3D> points{{5.0, 2.0, 3.9}};
    K::Commands::ToLuminaireFrame(chosen, points);
    EXPECT_NEAR(points[0].x, -1.0, 1e-12);
    EXPECT_NEAR(points[0].y, 0.0, 1e-12);
    EXPECT_NEAR(points[0].z, 0.5, 1e-12);
}

TEST_F(AddIesCommandTest, ObjectWithoutBodyOpensTheDialogWithPhotometryOnly) {
    K::Archicad::LibraryPartDefinition bodiless;
    bodiless.name = GS::UniString("Sem corpo");
    bodiless.script3D = "! nada em 3D\r\n";
    std::int32_t bodilessPart = 0;
    ASSERT_EQ(K::Archicad::CreateLibraryPart(bodiless, bodilessPart), NoError);
    Fixture::ElementSpec spec;
    spec.type = API_ObjectID;
    API_Element element;
    API_ObjectType object;
    object.libInd = bodilessPart;
    ElementFields::SetObject(element, object);
    spec.fields = element.fields;
    Fixture::Select({Fixture::AddElement(spec)});
    Answers(R"({"files": [")" + TestIes("cu-3.ies") +
            R"("], "dialogs": [{"dialog": 32600, "actions": [{"press": 36}]}]})");
    K::Commands::AddIesToSelectedObject();
    EXPECT_EQ(Lines(), std::vector<std::string>{"Solvane: previa: nao foi possivel ler a geometria do objeto - o "
                                                "dialogo mostra so a fotometria."});
}

} // namespace

namespace {

TEST_F(AddIesCommandTest, TypedPartNameNeverBecomesAPathOutsideTheLibrary) {
    Fixture::Select({PlaceObject(API_ObjectID, 0, 0)});
    AnswerCreate(TestIes("cu-3.ies"), R"({"item": 11, "text": "../../fora/x"},)");
    K::Commands::AddIesToSelectedObject();
    const auto lamps = Fixture::Elements(API_LampID);
    ASSERT_EQ(lamps.size(), 1u) << ::testing::PrintToString(Lines());
    API_Element lamp;
    lamp.header.guid = lamps[0];
    ASSERT_EQ(HostGetElement(&lamp), NoError);
    const std::int32_t part = ElementFields::GetObject(lamp).libInd;
    // The display name stays as typed; the file lies in the add-on's library folder.
    EXPECT_EQ(K::Archicad::LibraryPartName(part).ToCStr(GS::CC_UTF8), "../../fora/x");
    EXPECT_EQ(Fixture::PartFileOf(part).parent_path(), LibraryFolder());
    EXPECT_FALSE(std::filesystem::exists(special.parent_path() / "fora"));
}

} // namespace
