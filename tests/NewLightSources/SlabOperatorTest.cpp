#include "NewLightSources/CommandFixture.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "Commands/SlabOperator.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "library/PartFile.hpp"

#include <cmath>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;

namespace {

class SlabOperatorTest : public NewLightSourcesTest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        K::Archicad::LuminairePartRequest request;
        request.sourceIndex = sourcePart;
        request.name = GS::UniString("Downlight - IES");
        request.photometry.verticalAngles = {0, 90};
        request.photometry.horizontalAngles = {0};
        request.photometry.candela = {{100, 0}};
        K::Archicad::LuminairePartResult result;
        ASSERT_EQ(K::Archicad::CreateLuminairePart(request, result), NoError);
        luminairePart = result.libraryIndex;
    }

    // A placed luminaire whose parameter list names the contract (or, with `linear`, the linear parameters).
    API_Guid PlaceLuminaire(double x, double y, double angle = 0, API_AttributeIndex layer = 0, bool linear = false) {
        const API_Guid guid = PlaceObject(API_LampID, x, y, 2.7, angle, false, 0, layer);
        Host::ElementRecord& record = Host::TheProject().model.elements[guid];
        record.fields["libInd"] = luminairePart;
        Host::Value version = Host::Value::MakeObject();
        version["name"] = linear ? "kdLinearVersion" : "kdContractVersion";
        version["value"] = 7.0;
        record.memo = Host::Value::MakeObject();
        record.memo["params"].Push(version);
        return guid;
    }

    // A slab under the storey-0 luminaire at (2, 3), 0.6 x 0.4 m across, from z 2.3 to 2.5.
    API_Guid PlaceSlab() {
        Fixture::ElementSpec spec;
        spec.type = API_SlabID;
        spec.fields["offset"] = 2.3;
        spec.fields["thickness"] = 0.2;
        Host::Value polygon = Host::Value::MakeObject();
        for (const auto& [x, y] :
             std::vector<std::pair<double, double>>{{1.7, 2.8}, {2.3, 2.8}, {2.3, 3.2}, {1.7, 3.2}, {1.7, 2.8}})
            polygon["coords"].Push(Host::Value(Host::Value::Array{x, y}));
        polygon["pends"] = Host::Value(Host::Value::Array{0, 5});
        spec.memo = Host::Value::MakeObject();
        spec.memo["polygon"] = polygon;
        return Fixture::AddElement(spec);
    }

    std::int32_t PartOf(const API_Guid& guid) {
        API_Element element;
        element.header.guid = guid;
        return HostGetElement(&element) == NoError ? ElementFields::GetObject(element).libInd : -1;
    }

    std::int32_t luminairePart = 0;
};

TEST_F(SlabOperatorTest, RefusalsComeBeforeTheLogAndChangeNothing) {
    const API_Guid slab = PlaceSlab();
    const API_Guid slab2 = PlaceSlab();
    const API_Guid lum = PlaceLuminaire(2, 3);
    const API_Guid lum2 = PlaceLuminaire(4, 3);
    const API_Guid plain = PlaceObject(API_ObjectID, 0, 0); // no contract parameters
    Fixture::ElementSpec wall;
    wall.type = API_WallID;
    const API_Guid w = Fixture::AddElement(wall);
    const struct {
        std::vector<API_Guid> selection;
        std::string alert;
    } cases[] = {
        {{}, "Selecione a luminaria Solvane e a Laje com a forma do recorte."},
        {{w}, "Selecione tambem uma Laje: a forma dela e a que vai recortar."},
        {{lum, slab, slab2}, "Selecione exatamente UMA Laje, com a forma do recorte."},
        {{slab, w}, "Selecione tambem a luminaria Solvane (Objeto ou Iluminacao)."},
        {{lum, slab, lum2}, "Selecione apenas UMA luminaria, alem da Laje."},
        {{plain, slab},
         "O objeto selecionado nao e uma luminaria Solvane. Use antes \"Adicionar fotometria IES ao objeto "
         "selecionado\" ou \"Importar luminaria (SketchUp + IES)\"."},
    };
    const std::string before = ElementsState();
    for (const auto& c : cases) {
        Fixture::ClearReport();
        Fixture::Select(c.selection);
        K::Commands::EmbedSlabOperatorInLuminaire();
        EXPECT_EQ(Lines(), std::vector<std::string>{"! Solvane: " + c.alert});
        EXPECT_EQ(ElementsState(), before);
    }
    EXPECT_EQ(Fixture::LoadedPartCount(), 2);
}

TEST_F(SlabOperatorTest, LinearLuminairesAreRefused) {
    const API_Guid lum = PlaceLuminaire(2, 3, 0, 0, true);
    Fixture::Select({lum, PlaceSlab()});
    K::Commands::EmbedSlabOperatorInLuminaire();
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"! Solvane: Luminarias lineares / fitas nao recebem operador embutido: a "
                                       "mesma peca serve a todos os percursos daquele IES. Use uma Laje como "
                                       "operador comum."});
}

TEST_F(SlabOperatorTest, SlabBecomesTheOperatorOfEveryLuminaireOfThePartInOneUndoableStep) {
    // The selected luminaire, turned 90 degrees; three more of its part, one on a locked layer; one of another part.
    const API_Guid lum = PlaceLuminaire(2, 3, std::acos(-1.0) / 2);
    const API_Guid a = PlaceLuminaire(5, 3);
    const API_Guid b = PlaceLuminaire(6, 3);
    const API_AttributeIndex locked = Fixture::AddLayer("Travada");
    const API_Guid c = PlaceLuminaire(7, 3, 0, locked);
    Fixture::SetLayerFlags(locked, 0x0004);
    const API_Guid stranger = PlaceObject(API_LampID, 8, 3);
    const API_Guid slab = PlaceSlab();
    Fixture::ElementSpec wall;
    wall.type = API_WallID;
    Fixture::Select({slab, lum, Fixture::AddElement(wall)});
    const std::string before = ElementsState();

    K::Commands::EmbedSlabOperatorInLuminaire();
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 5u) << ::testing::PrintToString(lines);
    // Rotation undone: the slab's 0.6 m along the plan's x lies along the luminaire's y.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Solvane: corpo operador (da Laje): 8 vertice(s), 0.400 x 0.600 x 0.200 m, de z = -0.400 a "
                        "-0.200 m em relacao a origem da luminaria"),
              lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[lines.size() - 2],
              "Solvane: outras luminarias com a mesma peca trocadas tambem: 2 de 3 (1 nao puderam ser trocadas: "
              "camada travada, hotlink ou reserva - continuam com a peca sem operador)");
    EXPECT_EQ(
        lines.back().rfind("Solvane: luminaria trocada pela peca com operador e Laje removida (Ctrl+Z desfaz).", 0),
        0u);

    const std::int32_t opPart = PartOf(lum);
    ASSERT_NE(opPart, luminairePart);
    EXPECT_EQ(K::Archicad::LibraryPartName(opPart).ToCStr(GS::CC_UTF8), "Downlight - IES - Op");
    EXPECT_EQ(PartOf(a), opPart);
    EXPECT_EQ(PartOf(b), opPart);
    EXPECT_EQ(PartOf(c), luminairePart);
    EXPECT_EQ(PartOf(stranger), sourcePart);
    EXPECT_EQ(Fixture::Element(slab), nullptr);
    HostLibrary::PartFile part;
    ASSERT_TRUE(Fixture::ReadPart(opPart, part));
    const auto* script = HostLibrary::FindSection(part, HostLibrary::FourCC("3DSC"));
    ASSERT_NE(script, nullptr);
    const std::string text(script->data.begin(), script->data.end());
    EXPECT_NE(text.find("! ===== Kandelor: operador de Operacoes de Solidos"), std::string::npos);
    EXPECT_NE(text.find("seoSplit"), std::string::npos);
    EXPECT_NE(text.find("-0.4"), std::string::npos) << text; // the slab's underside in the luminaire's frame
    EXPECT_EQ(Fixture::UndoNames(), std::vector<std::string>{"Solvane: operador embutido (Laje)"});

    ASSERT_TRUE(Fixture::Undo());
    EXPECT_EQ(ElementsState(), before);

    // Again on the luminaire that now has the " - Op" part: the name is not doubled.
    ASSERT_TRUE(Fixture::Redo());
    Fixture::ClearReport();
    Fixture::Select({lum, PlaceSlab()});
    K::Commands::EmbedSlabOperatorInLuminaire();
    // The writer keeps file names unique; the name asked for is the part's own.
    const std::string again = K::Archicad::LibraryPartName(PartOf(lum)).ToCStr(GS::CC_UTF8);
    EXPECT_EQ(again.rfind("Downlight - IES - Op", 0), 0u) << again;
    EXPECT_EQ(again.find("Op - Op"), std::string::npos) << again;
    EXPECT_NE(PartOf(lum), opPart);
}

TEST_F(SlabOperatorTest, RepeatedEmbeddingKeepsOneOperatorSuffix) {
    // The writer makes a taken name unique with "_2", "_3"...: embedding again starts from the base name.
    const struct {
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"Downlight - IES", u"Downlight - IES - Op"},
        {u"Downlight - IES - Op", u"Downlight - IES - Op"},
        {u"Downlight - IES - Op_2", u"Downlight - IES - Op"},
        {u"Downlight - IES - Op_12", u"Downlight - IES - Op"},
        {u"Downlight - IES - Op_", u"Downlight - IES - Op_ - Op"},
        {u"Downlight - IES - Opal", u"Downlight - IES - Opal - Op"},
        {u"Op_2", u"Op_2 - Op"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(K::Commands::OperatorPartName(c.name), std::u16string(c.expected))
            << GS::UniString(std::u16string(c.name)).ToCStr(GS::CC_UTF8);

    // Three embeddings in a row: every part is named "... - Op" or its writer-made "_n", never longer.
    const API_Guid lum = PlaceLuminaire(2, 3);
    for (int round = 0; round < 3; ++round) {
        Fixture::ClearReport();
        Fixture::Select({lum, PlaceSlab()});
        K::Commands::EmbedSlabOperatorInLuminaire();
        const std::string name = K::Archicad::LibraryPartName(PartOf(lum)).ToCStr(GS::CC_UTF8);
        EXPECT_TRUE(name == "Downlight - IES - Op" || name.rfind("Downlight - IES - Op_", 0) == 0) << name;
        EXPECT_EQ(name.find(" - Op", name.find(" - Op") + 1), std::string::npos) << name;
    }
}

TEST_F(SlabOperatorTest, SlabWithoutABodyOnAHiddenLayerSaysSo) {
    const API_Guid lum = PlaceLuminaire(2, 3);
    const API_Guid slab = PlaceSlab();
    const API_AttributeIndex hidden = Fixture::AddLayer("Oculta");
    Host::TheProject().model.elements[slab].head.layer = hidden;
    Fixture::SetLayerFlags(hidden, Host::LayerFlagHidden);
    Fixture::Select({lum, slab});
    K::Commands::EmbedSlabOperatorInLuminaire();
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "! Solvane: A Laje selecionada nao tem geometria 3D (por exemplo, esta numa camada oculta). "
              "Mostre a camada dela e tente de novo.")
        << ::testing::PrintToString(lines);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("unknown error"), std::string::npos) << line;
    EXPECT_EQ(PartOf(lum), luminairePart);
}

TEST_F(SlabOperatorTest, FailedDeletionRollsEverythingBack) {
    const API_Guid lum = PlaceLuminaire(2, 3);
    const API_Guid other = PlaceLuminaire(5, 3);
    const API_AttributeIndex locked = Fixture::AddLayer("Travada");
    Fixture::ElementSpec spec;
    const API_Guid slab = PlaceSlab();
    Host::TheProject().model.elements[slab].head.layer = locked;
    Fixture::SetLayerFlags(locked, 0x0004);
    Fixture::Select({lum, slab});
    const std::string before = ElementsState();
    K::Commands::EmbedSlabOperatorInLuminaire();
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("! Solvane: Trocar a luminaria pela peca com operador failed: ", 0), 0u)
        << "an alert: the command failed\n"
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(),
              "Solvane: a peca foi criada e esta na biblioteca Solvane; a luminaria e a Laje ficaram como estavam.");
    EXPECT_EQ(ElementsState(), before);
    EXPECT_EQ(PartOf(other), luminairePart);
    EXPECT_TRUE(Fixture::UndoNames().empty());
}

} // namespace
