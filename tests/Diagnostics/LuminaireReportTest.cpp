// The luminaire report on a placed luminaire of the add-on: placement, part, the light its 3D model emits, the
// parameters with their marks, the photometry read back from the contract and the beam check, also against a light
// that disagrees with the parameters.

#include "Diagnostics/LuminaireReport.hpp"
#include "AddOn/CommandFunctions.hpp"

#include "AddOn/TextFormat.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Support/Files.hpp"
#include "Support/TempEnv.hpp"

#include "api/Library.hpp"
#include "api/LibraryParts.hpp"
#include "library/ParameterSection.hpp"
#include "library/ParameterValues.hpp"
#include "library/PartFile.hpp"
#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace K = Kandelor;
namespace Diagnostics = Kandelor::Diagnostics;
namespace Fixture = Host::Fixture;

namespace {

struct Placement {
    double angle = 0.0; // radians
    bool mirrored = false;
};

class LuminaireReport : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::ResetLibrary();
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Terreo");
        Fixture::SeedGuids(11);
        K::Photometry::IesPhotometry photometry;
        const std::string text = TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies");
        ASSERT_TRUE(K::Photometry::ReadIesText(text, photometry).ok);
        settings.tiltAngle = 30.0;
        settings.tiltDirection = 90.0;
        settings.centerZ = -0.05;
        parameters = K::Photometry::WriteContractParameters(photometry, settings);
        ASSERT_FALSE(parameters.empty());
        partIndex = LoadPart();
    }
    void TearDown() override {
        Fixture::ResetLibrary();
        Fixture::ResetHost();
    }

    API_AddParType** List() const {
        API_AddParType** list =
            HandleAsAddPars(BMAllocateHandle(GSSize(parameters.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
        for (std::size_t i = 0; i < parameters.size(); ++i)
            K::Archicad::ToAddPar(parameters[i], (*list)[i]);
        return list;
    }

    std::int32_t LoadPart() {
        API_AddParType** list = List();
        API_LibPartDetails details;
        HostLibrary::PartFile part;
        part.name = u"Downlight de teste";
        part.sections = {
            {HostLibrary::FourCC("PARD"), 0, HostLibrary::EncodeParameterSection(list, 0.2, 0.2, details)}};
        HostDisposeAddPars(&list);
        const auto folder = temp.root / "biblioteca";
        Fixture::WritePart(folder, u"downlight", part);
        EXPECT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
        API_LibPart found{};
        std::copy(part.name.begin(), part.name.end(), found.docu_UName);
        EXPECT_EQ(HostSearchLibraryPart(found), NoError);
        HostFreeLocation(found.location);
        return found.index;
    }

    API_Guid PlaceLamp(const Placement& placement, Host::Value lights = {}) {
        Fixture::ElementSpec spec;
        spec.type = API_LampID;
        spec.fields["libInd"] = Host::Value(partIndex);
        spec.fields["x"] = Host::Value(1.0);
        spec.fields["y"] = Host::Value(2.0);
        spec.fields["level"] = Host::Value(2.6);
        spec.fields["angle"] = Host::Value(placement.angle);
        spec.fields["mirrored"] = Host::Value(placement.mirrored);
        spec.fields["lightOn"] = Host::Value(true);
        if (!lights.IsNull())
            spec.fields["lights3d"] = lights;
        API_AddParType** list = List();
        spec.memo = Host::Value::MakeObject();
        spec.memo["params"] = HostLibrary::AddParsToValue(list);
        HostDisposeAddPars(&list);
        return Fixture::AddElement(spec);
    }

    static std::vector<std::string> Lines() {
        std::vector<std::string> texts;
        for (const auto& line : Fixture::ReportLines())
            texts.push_back(line.text.rfind("Solvane: ", 0) == 0 ? line.text.substr(9) : line.text);
        return texts;
    }
    static std::string Find(const std::vector<std::string>& lines, const std::string& prefix) {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return l;
        return "<" + prefix + " ausente>";
    }

    TestSupport::TempEnv temp;
    K::Photometry::LuminaireSettings settings;
    std::vector<K::Photometry::ContractParameter> parameters;
    std::int32_t partIndex = 0;
};

TEST_F(LuminaireReport, PlacedLuminaireIsReportedWholeAndItsBeamAgrees) {
    const API_Guid lamp = PlaceLamp({std::numbers::pi / 2, false});
    Fixture::ElementSpec wall;
    wall.type = API_WallID;
    const API_Guid other = Fixture::AddElement(wall);
    Fixture::Select({other, lamp});
    Diagnostics::DiagnoseSelectedLuminaires();

    const auto lines = Lines();
    const std::string g = lamp.ToString();
    EXPECT_EQ(lines[0], "=== Diagnostico de luminarias: 2 elemento(s) selecionado(s) ===");
    EXPECT_EQ(lines[1], "- " + other.ToString() + ": ignorado (nao e Objeto nem Lampada)");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "- " + g + "  [Lampada]");
    EXPECT_EQ(lines[4], "  Posicao: x=1.0000  y=2.0000  elevacao=2.6000  angulo=90.00 graus  pavimento=0");
    EXPECT_EQ(lines[5], "  Luz ligada: sim  cor=(1.000, 1.000, 1.000)");
    EXPECT_EQ(lines[6], "  Library part: \"Downlight de teste\"  (#" + std::to_string(partIndex) + ")");
    EXPECT_EQ(Find(lines, "  Faltando na biblioteca: "), "  Faltando na biblioteca: nao");
    EXPECT_EQ(Find(lines, "  Fontes de luz 3D: "), "  Fontes de luz 3D: 1");
    // The light sits at the photometric centre, 5 cm below the luminaire's origin.
    EXPECT_EQ(Find(lines, "    #1 Point  pos="),
              "    #1 Point  pos=(1.0000, 2.0000, 2.5500)  dir=(0.0000, 1.0000, 0.0000)");
    EXPECT_EQ(Find(lines, "    kdLuminousFlux"), "<    kdLuminousFlux ausente>"); // not in the summary names
    const auto flux =
        std::find_if(parameters.begin(), parameters.end(), [](const auto& p) { return p.name == "kdLuminousFlux"; });
    ASSERT_NE(flux, parameters.end());
    // Marked through "lumin"; its description follows.
    EXPECT_EQ(Find(lines, "  [*] kdLuminousFlux <"),
              "  [*] kdLuminousFlux <RealNum> = " + K::Commands::FormatFixed(flux->value, 4) + "   // " +
                  flux->description);
    EXPECT_EQ(Find(lines, "  === Luminaria Solvane"), "  === Luminaria Solvane: fotometria lida dos parametros ===");
    EXPECT_EQ(Find(lines, "    IES reconstruido: ").rfind("    IES reconstruido: ", 0), 0u);
    EXPECT_EQ(Find(lines, "    Inclinacao: "),
              "    Inclinacao: 30.00 graus na direcao 90.00 graus   Versao do contrato: 7");
    EXPECT_EQ(Find(lines, "    Orientacao: ").rfind("    Orientacao: OK - o GDL girou a luz como a previa mostra", 0),
              0u)
        << Find(lines, "    Orientacao: ");
    // Tilted 30 degrees towards plan direction 90 on an object turned by 90 degrees.
    EXPECT_EQ(Find(lines, "    Facho: "), "    Facho: aponta para 180.0 graus em planta (0 = eixo X do projeto, "
                                          "anti-horario), 60.0 graus abaixo do horizonte.");
    EXPECT_EQ(Fixture::ReportShownCount(), 1);

    // The file holds exactly the lines, without the line that names it.
    const std::string path = Find(lines, "Diagnostico completo gravado em: ").substr(33);
    std::string expected;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        expected += lines[i] + "\n";
    EXPECT_EQ(TestSupport::ReadFile(path), expected);
}

TEST_F(LuminaireReport, LightThatDisagreesWithTheParametersDiverges) {
    struct Case {
        double turnDegrees;
        const char* verdict;
    } cases[] = {{0.4, "    Orientacao: OK - o GDL girou a luz como a previa mostra (diferenca 0.40 graus)."},
                 {1.2, "    Orientacao: DIVERGE em 1.2 graus - o GDL e a previa discordam; mande este texto."},
                 {90.0, "    Orientacao: DIVERGE em 90.0 graus - o GDL e a previa discordam; mande este texto."}};
    for (const auto& c : cases) {
        Fixture::ClearReport();
        // Unrotated, no tilt: the expected C0 direction is +x; the injected light is turned about the vertical.
        parameters = K::Photometry::WriteContractParameters(
            [] {
                K::Photometry::IesPhotometry p;
                K::Photometry::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies"), p);
                return p;
            }(),
            K::Photometry::LuminaireSettings{});
        const double r = c.turnDegrees * std::numbers::pi / 180.0;
        Host::Value light = Host::Value::MakeObject();
        Host::Value direction = Host::Value::MakeArray();
        for (double v : {std::cos(r), std::sin(r), 0.0})
            direction.Push(Host::Value(v));
        light["direction"] = direction;
        Host::Value lights = Host::Value::MakeArray();
        lights.Push(light);
        Fixture::Select({PlaceLamp({}, lights)});
        Diagnostics::DiagnoseSelectedLuminaires();
        const auto lines = Lines();
        EXPECT_EQ(Find(lines, "    Orientacao: "), c.verdict) << c.turnDegrees;
        EXPECT_EQ(Find(lines, "    Facho: "), "    Facho: aponta direto para baixo.");
    }
}

TEST_F(LuminaireReport, LightSwitchedOffOrSelectionEmpty) {
    for (auto& p : parameters)
        if (p.name == "kdLightOn")
            p.value = 0;
    Fixture::Select({PlaceLamp({})});
    Diagnostics::DiagnoseSelectedLuminaires();
    auto lines = Lines();
    EXPECT_EQ(Find(lines, "  Fontes de luz 3D: "),
              "  Fontes de luz 3D: NENHUMA (o GDL deste objeto nao emite LIGHT, ou a luz esta desligada)");
    EXPECT_EQ(lines[lines.size() - 2],
              "    Orientacao: sem fonte de luz no modelo 3D (luz desligada?) - nao da para conferir.");

    Fixture::ClearReport();
    Fixture::Select({});
    Diagnostics::DiagnoseSelectedLuminaires();
    ASSERT_EQ(Fixture::ReportLines().size(), 1u);
    EXPECT_TRUE(Fixture::ReportLines()[0].alert);
    EXPECT_EQ(Lines()[0], "Selecione uma ou mais luminarias (Objeto ou Lampada) antes de rodar o diagnostico.");
}

TEST(LuminaireReportTexts, ParameterValuesAndMarks) {
    API_AddParType p{};
    p.typeID = APIParT_Integer;
    p.value.real = 3;
    EXPECT_EQ(Diagnostics::ParameterValueText(p), "3.0000");
    p.typeID = APIParT_Title;
    EXPECT_EQ(Diagnostics::ParameterValueText(p), "-");
    p.typeID = APIParT_Dictionary;
    EXPECT_EQ(Diagnostics::ParameterValueText(p), "(dicionario - nao lido)");

    p.typeID = APIParT_RealNum;
    p.typeMod = API_ParArray;
    p.dim1 = 20;
    p.dim2 = 1;
    p.value.array = BMAllocateHandle(20 * sizeof(double), ALLOCATE_CLEAR, 0);
    for (int i = 0; i < 20; ++i)
        reinterpret_cast<double*>(*p.value.array)[i] = i;
    EXPECT_EQ(Diagnostics::ParameterValueText(p),
              "(array 20x1: 0.0000 1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 7.0000 ...)");
    p.dim1 = 2;
    p.dim2 = 3;
    EXPECT_EQ(Diagnostics::ParameterValueText(p), "(array 2x3: 0.0000 1.0000 2.0000 3.0000 4.0000 5.0000)");
    p.typeID = APIParT_CString;
    p.dim1 = 3;
    p.dim2 = 1;
    EXPECT_EQ(Diagnostics::ParameterValueText(p), "(array 3x1)");
    BMKillHandle(&p.value.array);

    EXPECT_TRUE(Diagnostics::LooksPhotometric(Diagnostics::LowerCase("x Potencia y")));
    EXPECT_TRUE(Diagnostics::LooksPhotometric(Diagnostics::LowerCase("kdInputWatts")));
    EXPECT_FALSE(Diagnostics::LooksPhotometric(Diagnostics::LowerCase("largura <Length> = 0.6000")));
    EXPECT_STREQ(Diagnostics::LightTypeName(3), "Point");
    EXPECT_STREQ(Diagnostics::LightTypeName(9), "?");
    EXPECT_STREQ(Diagnostics::ParameterTypeName(16), "BuildingMaterial");
    EXPECT_STREQ(Diagnostics::ParameterTypeName(0), "?");
}

} // namespace
