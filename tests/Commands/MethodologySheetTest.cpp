/*
 * Tests how the methodology notes are built and written to their worksheet. MethodologySections
 * turns the calculation settings, the reference standard and the Zone drawings into titled
 * sections. The engine note takes the engine settings saved beforehand, not an argument.
 * UpdateMethodologySheet writes these sections to the worksheet with reference "MET" and reports
 * whether it created or updated it. The fixture gives every test a project with one storey and one
 * Zone drawing whose task is "s22.2". The Sheets and TextsOn helpers read back the worksheets that
 * result.
 */
#include "Commands/MethodologySheet.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/EngineSettingsStore.hpp"

#include "api/Windows.hpp"
#include "testing/ProjectFixture.hpp"

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

class MethodologySheetTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Host::Fixture::NewProject();
        Host::Fixture::AddStorey(0, 0.0, "Térreo");
        zone.name = GS::UniString("Escritório");
        // The drawing points at the fixture's own zone member, so the drawing is valid only while
        // the fixture object lives.
        drawing.zone = &zone;
        drawing.task = S::MakeZoneTask("s22.2");
    }
    static std::vector<std::pair<std::string, std::string>> Sheets() {
        std::vector<std::pair<std::string, std::string>> sheets;
        std::vector<API_DatabaseInfo> list;
        HostGetWorksheetDatabases(&list);
        for (const API_DatabaseInfo& sheet : list) {
            API_DatabaseDetails details;
            HostGetDatabaseInfo(&sheet, &details);
            sheets.push_back(
                {K::Commands::Utf8FromUniString(details.ref), K::Commands::Utf8FromUniString(details.name)});
        }
        return sheets;
    }
    // Switches to the sheet to count its texts, then returns to the window that was current, so
    // the caller's view is left as it was.
    static std::size_t TextsOn(const API_DatabaseInfo& sheet) {
        API_WindowInfo previous;
        HostGetCurrentWindow(&previous);
        HostChangeWindow(&sheet);
        const std::size_t count = CommandsTest::TextsInCurrentDatabase().size();
        HostChangeWindow(&previous);
        return count;
    }
    K::Archicad::ProjectZone zone;
    K::Archicad::ZoneDrawing drawing;
};

TEST_F(MethodologySheetTest, NotesFollowTheSettingsAndTheStandard) {
    K::CalculationSettings settings;
    auto sections = K::Commands::MethodologySections(settings, S::ReferenceStandard::Iso, {drawing});
    ASSERT_EQ(sections.size(), 9u); // seven notes, the heading and one Zone
    // Section 2 names the chosen standard, here the ISO edition rather than the NBR one.
    EXPECT_EQ(K::Commands::Utf8FromUniString(sections[2].title), "Verificação pela norma - ISO/CIE 8995-1:2002");
    const std::string grid = K::Commands::Utf8FromUniString(sections[1].paragraphs[0]);
    EXPECT_NE(grid.find("a 0,75 m do piso"), std::string::npos) << grid;
    EXPECT_NE(grid.find(", a 5 cm das paredes."), std::string::npos) << grid;
    EXPECT_NE(K::Commands::Utf8FromUniString(sections[1].paragraphs[1]).find("a faixa de 0,50 m"), std::string::npos);
    EXPECT_EQ(K::Commands::Utf8FromUniString(sections[8].title),
              "Escritório  \u2014  Escrever, teclar, ler, processar dados");
    // With no drawings, neither the heading nor any Zone section is added, which leaves only the
    // seven notes.
    EXPECT_EQ(K::Commands::MethodologySections(settings, S::ReferenceStandard::Nbr, {}).size(), 7u);
}

TEST_F(MethodologySheetTest, TheEngineNoteSaysTheBouncesTraced) {
    // The profile's bounces and, where more are traced, how many; none beyond direct light alone.
    struct Case {
        int profile;
        std::int32_t bounces;
        const char* says;
    };
    const Case cases[] = {
        {S::Design, 2,
         "perfil Projeto - Projeto (reflexões 2, raios 1024); calculadas 8 reflexões, até o peso-limite do perfil, sem "
         "valor constante além da última. Luz direta"},
        {S::QuickStudy, 2,
         "perfil Estudo rápido - Estudo rápido (reflexões 2, raios 256); calculadas 7 reflexões, até o peso-limite do "
         "perfil, sem valor constante além da última. Luz direta"},
        {S::Design, 0,
         "perfil Personalizado - Personalizado (reflexões 0, raios 1024, supers. 512, res. 256, toler. "
         "0.15, limite 0.002). Luz direta"},
    };
    for (const Case& c : cases) {
        S::EngineSettings engine = S::ProfilePreset(c.profile);
        // Changing only the bounces is enough to switch the note's wording. On the Design preset,
        // 0 bounces makes the note call the profile custom and list its raw parameters, without
        // the sentence on calculated reflections.
        engine.ambientBounces = c.bounces;
        // Saved before the call because MethodologySections reads the stored engine settings; the
        // default CalculationSettings passed to it carry none.
        K::Commands::SaveEngineSettings(engine);
        const auto sections = K::Commands::MethodologySections(K::CalculationSettings{}, S::ReferenceStandard::Nbr, {});
        const std::string motor = K::Commands::Utf8FromUniString(sections[0].paragraphs[0]);
        EXPECT_NE(motor.find(c.says), std::string::npos) << motor;
    }
}

TEST_F(MethodologySheetTest, SecondCalculationReplacesTheBlockAndAnotherSheetIsNeverCleared) {
    // A worksheet of the user's with the same reference id but another name.
    API_DatabaseInfo users;
    users.typeID = APIWind_WorksheetID;
    // The user's sheet is created first, so it comes first in the worksheet list and shares the
    // "MET" reference the update will use.
    ASSERT_EQ(HostNewDatabase(&users, GS::UniString("Metodologia do escritório"), GS::UniString("MET")), NoError);

    K::CalculationSettings settings;
    K::Commands::UpdateMethodologySheet(settings, S::ReferenceStandard::Nbr, {drawing});
    EXPECT_EQ(Lines().back(),
              "metodologia (notas [1] a [7] dos resumos) na Folha de Trabalho MET \"Metodologia Solvane\" - criada");
    // Cleared so that Lines() holds only the second update's report, whose last line must say
    // "atualizada".
    Host::Fixture::ClearReport();
    K::Commands::UpdateMethodologySheet(settings, S::ReferenceStandard::Nbr, {drawing});
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(
        lines.back(),
        "metodologia (notas [1] a [7] dos resumos) na Folha de Trabalho MET \"Metodologia Solvane\" - atualizada");
    ASSERT_GE(lines.size(), 2u);
    // The text's place as "%f" writes it: six decimals and a decimal point.
    EXPECT_EQ(lines[lines.size() - 2],
              "  folha de metodologia: 9 nota(s), texto em (0.000000; -16.837500), 1 elemento(s) anterior(es) "
              "removido(s)");

    const auto sheets = Sheets();
    ASSERT_EQ(sheets.size(), 2u);
    // The user's sheet keeps its name, so the update neither renamed it nor took it as its own.
    EXPECT_EQ(sheets[0].second, "Metodologia do escritório");
    EXPECT_EQ(sheets[1], (std::pair<std::string, std::string>{"MET", "Metodologia Solvane"}));
    std::vector<API_DatabaseInfo> list;
    HostGetWorksheetDatabases(&list);
    // A single text on the methodology sheet shows that the second run replaced the first block
    // instead of adding to it.
    EXPECT_EQ(TextsOn(list[1]), 1u);
    API_WindowInfo current;
    HostGetCurrentWindow(&current);
    // The floor plan is current again after the update and after the TextsOn checks.
    EXPECT_EQ(current.typeID, APIWind_FloorPlanID);
}

} // namespace
