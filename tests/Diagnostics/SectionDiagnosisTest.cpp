// The active-section diagnosis: the fit between model positions and the section's drawing, for the host's mapping
// in both directions and with an offset, the crosses drawn where the working hypothesis puts each object, and the
// refusals that keep the previous report file.

#include "Diagnostics/SectionDiagnosis.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "DiagnosticsFixture.hpp"
#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "Support/Files.hpp"
#include "api/ElementFields.hpp"

#include "api/Attributes.hpp"
#include "api/DrawingFields.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <fstream>

namespace Diagnostics = Kandelor::Diagnostics;
namespace Fixture = Host::Fixture;
using DiagnosticsTesting::AddObjectAt;
using DiagnosticsTesting::ReportTexts;

namespace {

// Builds a section window around chosen objects and reads back the diagnosis report; the
// DiagnosticsTest base supplies the temporary folder used for the report path and the SetUp that
// each loop case calls again.
class SectionDiagnosis : public DiagnosticsTesting::DiagnosticsTest {
protected:
    // A section along y = 1 from x = 0 to x = 10 that sees the given objects.
    std::int32_t Section(const std::vector<API_Guid>& seen, double offset, double sign,
                         const std::vector<std::pair<double, double>>& line = {{0, 1}, {10, 1}}) {
        // The view marker carries the section line in its memo under markerData.line, as an array
        // of [x, y] pairs; a list with a single pair gives a one-point line that the diagnosis
        // cannot read.
        Fixture::ElementSpec marker;
        marker.type = API_ViewMarkerID;
        Host::Value points = Host::Value::MakeArray();
        for (const auto& [x, y] : line) {
            Host::Value p = Host::Value::MakeArray();
            p.Push(x);
            p.Push(y);
            points.Push(p);
        }
        marker.memo = Host::Value::MakeObject();
        marker.memo["markerData"] = Host::Value::MakeObject();
        marker.memo["markerData"]["line"] = points;
        const API_Guid markerGuid = Fixture::AddElement(marker);
        // The database is tied to the marker element and named "Corte A", the name the report's
        // first line shows.
        const std::int32_t id = Fixture::AddDatabase(APIWind_SectionID, "Corte A", markerGuid);
        // The offset and sign go onto the database record after it exists; they set how distance
        // along the line becomes drawing x, so offset 5 and sign -1 put a distance of 2 at 5 - 2 =
        // 3.
        for (auto& d : Host::TheProject().databases)
            if (d.id == id)
                d.drawingOffset = offset, d.drawingSign = sign;
        for (const API_Guid& g : seen)
            Fixture::AddSectionElement(g, id);
        // The diagnosis works on the current window, so the section must be made active before it
        // runs.
        Fixture::SetCurrentWindow(APIWind_SectionID, id);
        return id;
    }
    // diagnostico_corte.txt under the private Solvane folder is where a run writes its report.
    std::filesystem::path ReportFile() const { return temp.PrivateFolder() / "Solvane" / "diagnostico_corte.txt"; }
};

TEST_F(SectionDiagnosis, FitsTheDrawingInBothDirectionsAndDrawsTheCrosses) {
    // Each case gives a drawing mapping and the x fit line it should produce; objects at distances
    // 2 and 6 drawn at 2 and 6, or at 3 and -1, fit exactly, so the largest residual is 0.
    struct Case {
        double offset, sign;
        const char* fitX;
    } cases[] = {
        {0.0, 1.0, "AJUSTE x: desenho = 0.000 + 1.000 * distancia na linha  (maior residuo 0.000 m)"},
        {5.0, -1.0, "AJUSTE x: desenho = 5.000 + -1.000 * distancia na linha  (maior residuo 0.000 m)"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh fixture, so the second case does not see the first case's
        // section, objects or crosses.
        SetUp();
        // A lamp at (2, 3) projects onto the line y = 1 at distance 2, and its height 2.5 gives
        // the predicted point (2.000, 2.500).
        const API_Guid a = AddObjectAt(2.0, 3.0, 2.5, API_LampID);
        const API_Guid b = AddObjectAt(6.0, 4.0, 2.5);
        const std::int32_t section = Section({a, b}, c.offset, c.sign);
        Diagnostics::DiagnoseActiveSection();
        const auto lines = ReportTexts();
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[0], "--- Diagnostico do corte: Corte A");
        EXPECT_EQ(lines[1], "linha de corte: 2 ponto(s)");
        EXPECT_EQ(lines[2], "  ponto 0: (0.000, 1.000)");
        EXPECT_EQ(lines[4], "comprimento da linha: 10.000 m, direcao (1.000, 0.000)");
        EXPECT_EQ(lines[5], "2 objeto(s)/luminaria(s) visto(s) no corte");
        // rfind at position 0 checks only the prefix, since the drawing coordinates after it
        // change with the case's offset and sign.
        EXPECT_EQ(lines[6].rfind("  previsto (2.000, 2.500)  desenho (", 0), 0u) << lines[6];
        EXPECT_EQ(lines[8], c.fitX);
        // Both objects stand at 2.5, so no height slope is fitted and the report gives the
        // constant difference instead.
        EXPECT_EQ(lines[9], "AJUSTE y: alturas iguais; desenho - Z = 0.000 m");
        EXPECT_EQ(lines[10].rfind("cruzes desenhadas na camada \"Solvane - Teste corte\"", 0), 0u);
        EXPECT_EQ(Fixture::ReportShownCount(), 1);

        // Two crosses and the line at x = 0, in the section's drawing, on the test layer.
        std::vector<API_Guid> drawn;
        // Only lines placed in this section's database count: two lines for each of the two
        // crosses plus the one line, five in all.
        for (const API_Guid& g : Fixture::Elements(API_LineID))
            if (Fixture::Element(g)->database == section)
                drawn.push_back(g);
        ASSERT_EQ(drawn.size(), 5u);
        API_Element first;
        first.header.guid = drawn[0];
        ASSERT_EQ(HostGetElement(&first), NoError);
        const API_LineType line = ElementFields::GetLine(first);
        // The same values hold for both cases: the cross begins 0.15 before distance 2.0 at height
        // 2.5, so crosses follow distance along the line, not the case's offset and sign.
        EXPECT_NEAR(line.begX, 1.85, 1e-9);
        EXPECT_NEAR(line.endY, 2.5, 1e-9);
        API_AttributeHeader layer;
        layer.typeID = API_LayerID;
        layer.name = "Solvane - Teste corte";
        ASSERT_EQ(HostSearchAttribute(&layer), NoError);
        EXPECT_EQ(first.header.layer, layer.index);

        // The file must hold exactly the reported lines, each ended by a line feed.
        std::string file;
        for (const auto& l : lines)
            file += l + "\n";
        EXPECT_EQ(TestSupport::ReadFile(ReportFile()), file);
    }
}

TEST_F(SectionDiagnosis, OneObjectOrAOnePointLine) {
    // With one object the x fit has no second position to work from, so it reports that instead of
    // a fitted line.
    Section({AddObjectAt(2.0, 3.0, 1.0)}, 0.0, 1.0);
    Diagnostics::DiagnoseActiveSection();
    auto lines = ReportTexts();
    EXPECT_EQ(lines[6].rfind("  previsto", 0), 0u);
    EXPECT_EQ(lines[7], "AJUSTE x: precisa de 2 objetos em posicoes diferentes ao longo da linha");
    EXPECT_EQ(lines[8], "AJUSTE y: alturas iguais; desenho - Z = 0.000 m");

    // SetUp clears the first section so the one-point section is the only one.
    SetUp();
    // A line of a single point has no length or direction, so the report stops after listing it,
    // with an alert line.
    Section({AddObjectAt(2.0, 3.0, 1.0)}, 0.0, 1.0, {{4, 4}});
    Diagnostics::DiagnoseActiveSection();
    lines = ReportTexts();
    EXPECT_EQ(lines[1], "linha de corte: 1 ponto(s)");
    EXPECT_EQ(lines[2], "  ponto 0: (4.000, 4.000)");
    EXPECT_EQ(lines[3], "Nao foi possivel ler a linha de corte do elemento do corte.");
    EXPECT_TRUE(Fixture::ReportLines()[3].alert);
}

// An exception while the crosses are drawn is reported with the step's name; the step leaves nothing behind.
TEST_F(SectionDiagnosis, AnExceptionWhileTheCrossesAreDrawnIsReported) {
    const API_Guid a = AddObjectAt(2.0, 3.0, 2.5, API_LampID);
    const API_Guid b = AddObjectAt(6.0, 4.0, 2.5);
    Section({a, b}, 0.0, 1.0);
    // Counts the line elements before the run; afterwards the count must be unchanged, so the
    // failed step left no partial cross.
    const std::size_t lines = Fixture::Elements(API_LineID).size();
    // The switch makes HostCreateElement throw; it is turned back off right after the run so later
    // fixture calls are not affected.
    Fixture::SwitchOff("throw:HostCreateElement");
    Diagnostics::DiagnoseActiveSection();
    Fixture::SwitchOff("throw:HostCreateElement", false);
    const auto texts = ReportTexts();
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "EXCECAO em Solvane: teste de coordenadas do corte: std::bad_alloc"),
        texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Desenhar as cruzes de teste no corte falhou: APIERR_GENERAL"),
              texts.end());
    EXPECT_EQ(Fixture::Elements(API_LineID).size(), lines);
}

TEST_F(SectionDiagnosis, WrongWindowKeepsThePreviousFile) {
    // Seeds a previous report so the refusal can be shown to leave it untouched.
    std::filesystem::create_directories(ReportFile().parent_path());
    std::ofstream(ReportFile()) << "relatorio anterior\n";
    // A floor plan is not a section, elevation or interior elevation, so the diagnosis refuses.
    Fixture::SetCurrentWindow(APIWind_FloorPlanID);
    Diagnostics::DiagnoseActiveSection();
    const auto lines = ReportTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Abra um Corte, Elevacao ou Elevacao Interior e rode o diagnostico com ele ativo.");
    EXPECT_TRUE(Fixture::ReportLines()[0].alert);
    EXPECT_EQ(lines[1], "O arquivo diagnostico_corte.txt anterior foi mantido.");
    EXPECT_EQ(TestSupport::ReadFile(ReportFile()), "relatorio anterior\n");
}

TEST(SectionFit, LeastSquares) {
    // For x = 0..3 and y = 1, 3, 5, 7.5: x mean 1.5, y mean 4.125, Sxx 5, Sxy 10.75, so slope b =
    // 2.15 and intercept a = 4.125 - 2.15 * 1.5 = 0.9; residuals 0.1, -0.05, -0.2, 0.15 give a
    // largest of 0.2.
    const auto fit = Diagnostics::FitLine({0, 1, 2, 3}, {1, 3, 5, 7.5});
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.b, 2.15, 1e-12);
    EXPECT_NEAR(fit.a, 0.9, 1e-12);
    EXPECT_NEAR(fit.largestResidual, 0.2, 1e-12);
    // Equal x values leave no spread to fit a slope; a single point fails too.
    EXPECT_FALSE(Diagnostics::FitLine({2, 2, 2}, {1, 2, 3}).ok);
    EXPECT_FALSE(Diagnostics::FitLine({1}, {1}).ok);
}

} // namespace

namespace {

// Lamps of a part the add-on wrote, with no body but the one its 3D script gives: the host's section sees them.
class SectionThroughLamps : public Kandelor::Testing::LibraryTest {};

} // namespace

// The lamps are not registered with AddSectionElement here, so the section has to find them
// itself.
TEST_F(SectionThroughLamps, ASectionThroughTenLampsReportsThemAll) {
    Fixture::AddStorey(0, 0.0, "Terreo");
    Kandelor::Archicad::LibraryPartDefinition part;
    part.name = GS::UniString("Downlight");
    part.script3D = "BLOCK 0.2, 0.2, 0.1\r\n";
    std::int32_t index = 0;
    // The new part's index becomes each lamp's libInd.
    ASSERT_EQ(Kandelor::Archicad::CreateLibraryPart(part, index), NoError);
    std::vector<API_Guid> lamps;
    for (int i = 0; i < 10; ++i) {
        Fixture::ElementSpec spec;
        spec.type = API_LampID;
        API_Element element;
        API_ObjectType object;
        object.libInd = index;
        // x runs from 0.5 to 9.5, all inside the line's 0 to 10 span, at y = 1 on the line.
        object.x = 0.5 + i, object.y = 1.0, object.level = 2.6;
        // The object is written into a scratch element and only its fields are copied into the
        // spec.
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        lamps.push_back(Fixture::AddElement(spec));
    }
    Fixture::ElementSpec marker;
    marker.type = API_ViewMarkerID;
    Host::Value points = Host::Value::MakeArray();
    for (double x : {0.0, 10.0}) {
        Host::Value p = Host::Value::MakeArray();
        p.Push(x);
        p.Push(1.0);
        points.Push(p);
    }
    marker.memo = Host::Value::MakeObject();
    marker.memo["markerData"] = Host::Value::MakeObject();
    marker.memo["markerData"]["line"] = points;
    const std::int32_t id = Fixture::AddDatabase(APIWind_SectionID, "Corte A", Fixture::AddElement(marker));
    Fixture::SetCurrentWindow(APIWind_SectionID, id);
    Diagnostics::DiagnoseActiveSection();
    const auto lines = DiagnosticsTesting::ReportTexts();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[5], "10 objeto(s)/luminaria(s) visto(s) no corte");
}
