/*
 * Drives the plan symbol command and its dialog through scripted answers: each test queues clicks
 * and button presses, runs Commands::ChangePlanSymbols or a PlanSymbolDialog directly, then checks
 * the luminaires' parameters, the stored symbol library and the report lines. The fixture builds
 * four luminaires: two differ only by letter case, a trailing catalog space and storey, a third
 * has another catalog, and the fourth is a linear strip. Cell converts a gallery index to the
 * pixel to click, and ParameterValue reads a parameter back as a real number.
 */
#include "AddOn/CommandFunctions.hpp"
#include "Documentation/DocumentationFixtures.hpp"
#include "Documentation/PlanSymbolDialog.hpp"
#include "Documentation/SymbolCapture.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"
#include "Photometry/PlanSymbolStore.hpp"
#include "Support/TempEnv.hpp"

#include "api/Elements.hpp"
#include "dg/UserItemRaster.hpp"

#include <cstring>
#include <gtest/gtest.h>

using namespace Kandelor;
using namespace DocumentationTest;
namespace Fixture = Host::Fixture;

namespace {

// Returns -1 when the element has no parameter of that name, so the comparisons below fail instead
// of dereferencing an empty optional.
double ParameterValue(const API_Guid& guid, const char* name) {
    const std::optional<API_AddParType> p = ElementParameter(guid, name);
    return p ? p->value.real : -1.0;
}

class PlanSymbolCommand : public ::testing::Test {
protected:
    // a2 differs from a1 by case, a trailing catalog space and storey 1; b has another catalog;
    // strip is linear. The scope tests rely on this mix.
    void SetUp() override {
        layer = StartLuminaireProject();
        a1 = AddLuminaire({.catalog = "ABC-1", .description = "Painel", .lamp = "LED", .layer = layer});
        a2 = AddLuminaire({.catalog = "abc-1 ", .description = "painel", .lamp = "led", .storey = 1, .layer = layer});
        b = AddLuminaire({.catalog = "XYZ", .description = "Spot", .lamp = "LED", .layer = layer});
        strip = AddLuminaire({.catalog = "Fita", .linear = true, .layer = layer});
    }
    // Queues the actions as answers for dialog 32700 and then runs the command, which consumes
    // them; a malformed answer string stops the test with the parser's error.
    void Run(const std::string& actions) {
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32700, "actions": )" + actions + "}]}", error))
            << error;
        Commands::ChangePlanSymbols();
    }
    // The centre of gallery cell i of the page, in item pixels.
    static std::string Cell(int i) {
        // Cells are 87 pixels apart in six columns, with the centre 43 pixels in: Cell(4) is [391,
        // 43], Cell(1) is [130, 43], Cell(7) is [130, 130].
        return "[" + std::to_string((i % 6) * 87 + 43) + ", " + std::to_string((i / 6) * 87 + 43) + "]";
    }
    TestSupport::TempEnv temp;
    API_AttributeIndex layer = 0;
    API_Guid a1, a2, b, strip;
};

} // namespace

TEST_F(PlanSymbolCommand, ThreeScopesChangeExactlyTheLuminairesTheyName) {
    const std::vector<Archicad::PlanSymbol> visible = Archicad::VisibleSymbols({});
    ASSERT_GT(visible.size(), 4u);
    // The fifth visible symbol, clicked through Cell(4), is the one every case applies.
    const double id = visible[4].id;
    struct Case {
        int button;
        bool a1, a2, b;
    };
    // With only a1 selected, buttons 17, 18 and 19 are expected to change, in turn, a1 alone; a1
    // and a2, which match it apart from case, spacing and storey; and every non-linear luminaire.
    for (const Case c : std::vector<Case>{{17, true, false, false}, {18, true, true, false}, {19, true, true, true}}) {
        // SetUp is called again so each case starts from a freshly reset host; without it, a later
        // case would find the earlier case's symbols already applied.
        SetUp();
        Fixture::Select({a1});
        // Picks cell 4, enters 6.5 in item 8, then presses the case's button.
        Run(R"([{"item": 2, "mouseDown": )" + Cell(4) + R"(}, {"item": 8, "value": 6.5}, {"press": )" +
            std::to_string(c.button) + "}]");
        EXPECT_EQ(ParameterValue(a1, "kdPlanSymbol") == id, c.a1) << c.button;
        EXPECT_EQ(ParameterValue(a2, "kdPlanSymbol") == id, c.a2) << c.button;
        EXPECT_EQ(ParameterValue(b, "kdPlanSymbol") == id, c.b) << c.button;
        // Size and symbol count are checked only on a1, which every case changes.
        EXPECT_EQ(ParameterValue(a1, "kdPlanSymbolSize"), 6.5);
        EXPECT_GT(ParameterValue(a1, "kdSymbolCount"), 0.0);
        EXPECT_EQ(ParameterValue(strip, "kdPlanSymbol"), 2.0); // strips are left alone
        // The report's count is the number of luminaires expected to change, e.g. 2 for button 18;
        // the strip is never counted.
        const int changed = (c.a1 ? 1 : 0) + (c.a2 ? 1 : 0) + (c.b ? 1 : 0);
        EXPECT_EQ(Fixture::ReportLines().back().text,
                  "Solvane: " + std::to_string(changed) + " luminaria(s) com o simbolo trocado, 0 com falha.");
    }
}

// Run from a worksheet (the schedule leaves one open), the command still finds the project's luminaires, and the
// worksheet is active again at its end.
TEST_F(PlanSymbolCommand, RunFromAWorksheetChangesThePlansLuminaires) {
    const std::vector<Archicad::PlanSymbol> visible = Archicad::VisibleSymbols({});
    ASSERT_GT(visible.size(), 4u);
    // A worksheet database is made the current window before the run, so the command must reach
    // the plan's luminaires from there.
    const std::int32_t sheet = Fixture::AddDatabase(APIWind_WorksheetID, "Quadro");
    Fixture::SetCurrentWindow(APIWind_WorksheetID, sheet);
    Fixture::Select({a1});
    // Button 19 with only a1 selected reaches a1, a2 and b, hence 3 in the report.
    Run(R"([{"item": 2, "mouseDown": )" + Cell(4) + R"(}, {"press": 19}])");
    EXPECT_EQ(ParameterValue(a1, "kdPlanSymbol"), visible[4].id);
    EXPECT_EQ(ParameterValue(b, "kdPlanSymbol"), visible[4].id);
    EXPECT_EQ(Fixture::ReportLines().back().text, "Solvane: 3 luminaria(s) com o simbolo trocado, 0 com falha.");
    API_WindowInfo window;
    ASSERT_EQ(HostGetCurrentWindow(&window), NoError);
    EXPECT_EQ(window.typeID, APIWind_WorksheetID);
    EXPECT_EQ(window.index, sheet);
}

TEST_F(PlanSymbolCommand, DrawingBecomesACustomSymbolAndLockedLuminairesFail) {
    // A drawn circle and line, selected with one luminaire whose layer is locked.
    Fixture::ElementSpec line;
    line.type = API_LineID;
    line.layer = layer;
    line.fields["begX"] = 0.0;
    line.fields["begY"] = 0.0;
    line.fields["endX"] = 1.0;
    line.fields["endY"] = 1.0;
    const API_Guid l = Fixture::AddElement(line);
    Fixture::ElementSpec circle;
    circle.type = API_CircleID;
    circle.layer = layer;
    circle.fields["x"] = 0.5;
    circle.fields["y"] = 0.5;
    circle.fields["r"] = 0.5;
    const API_Guid c = Fixture::AddElement(circle);
    Fixture::ElementSpec wall;
    wall.type = API_WallID;
    wall.layer = layer;
    const API_Guid w = Fixture::AddElement(wall);
    // The layer is added with flags 0x0004; the luminaire on it is expected to keep its symbol and
    // be counted as a failure.
    const API_AttributeIndex locked = Fixture::AddLayer("Travada", 0x0004);
    const API_Guid onLocked = AddLuminaire({.catalog = "L", .layer = locked});
    // The wall is selected too, but only the line and circle become primitives, as the count of 2
    // below checks.
    Fixture::Select({l, c, w, onLocked});
    // Types a name with a line break into item 12, presses 13 and then 17; the luminaire on the
    // locked layer is expected to be reported as the one failure.
    Run(R"([{"item": 12, "text": "Meu\nsimbolo"}, {"press": 13}, {"press": 17}])");

    const Archicad::PlanSymbolLibrary library = Archicad::LoadPlanSymbolLibrary();
    ASSERT_EQ(library.customSymbols.size(), 1u);
    // The first custom symbol gets id 1000, and its name has the line break turned into a space.
    EXPECT_EQ(library.customSymbols[0].id, 1000);
    EXPECT_EQ(library.customSymbols[0].name, "Meu simbolo");
    EXPECT_EQ(library.customSymbols[0].primitives.size(), 2u);
    EXPECT_EQ(ParameterValue(onLocked, "kdPlanSymbol"), 2.0); // the host refused the locked layer
    bool failedLine = false;
    // The failure line is searched among all report lines, not only the last.
    for (const auto& line : Fixture::ReportLines()) {
        failedLine |= line.text == "Solvane: 0 luminaria(s) com o simbolo trocado, 1 com falha.";
    }
    EXPECT_TRUE(failedLine);
}

TEST_F(PlanSymbolCommand, GalleryPagesAndPicks) {
    // 31 visible symbols, two pages: one built-in hidden, one custom added.
    Archicad::PlanSymbolLibrary library;
    // Hides built-ins from the end until 30 are visible, then adds one custom symbol so 31 remain:
    // a full first page of 24 and 7 on the second.
    while (Archicad::VisibleSymbols(library).size() > 30) {
        library.hiddenIds.insert(Archicad::VisibleSymbols(library).back().id);
    }
    Archicad::AddCustomSymbol(library, "s", {Archicad::MakeSymbolCircle(1, 0, 0)});
    ASSERT_EQ(Archicad::VisibleSymbols(library).size(), 31u);
    std::string error;
    // The clicks trace as column x / 87 and row y / 87: (500, 300) is cell 3 * 6 + 5 = 23 on page
    // 1, press 5 turns the page, (400, 100) is cell 10, past the 7 symbols there, and (100, 10) is
    // cell 1, i.e. symbol 24 + 1 = 25.
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32700, "actions": [
        {"item": 2, "mouseDown": [500, 300]}, {"press": 5}, {"item": 2, "mouseDown": [400, 100]},
        {"item": 2, "mouseDown": [100, 10]}, {"press": 20}]}]})",
                                    error))
        << error;
    Commands::PlanSymbolDialog dialog("resumo", false, {}, library, 0, 4.0);
    // State() is read before Invoke, so these checks see the dialog's first page before any
    // scripted action.
    const Host::PanelState& state = dialog.State();
    EXPECT_EQ(state.items[3].text, "Pagina 1 de 2");
    EXPECT_FALSE(state.items[2].enabled);  // "<"
    EXPECT_TRUE(state.items[4].enabled);   // ">"
    EXPECT_FALSE(state.items[13].enabled); // symbol 0 cannot be removed
    EXPECT_FALSE(state.items[16].enabled); // no luminaire selected
    EXPECT_FALSE(state.items[12].enabled); // no drawing
    // Invoke returns false for the closing press 20; Page() counts from 0, so 1 is the second
    // page.
    EXPECT_FALSE(dialog.Invoke());
    // Page 2 holds symbols 24..30; (400, 100) is cell 10, empty there; (100, 10) is cell 1: symbol 25.
    EXPECT_EQ(dialog.Page(), 1);
    EXPECT_EQ(dialog.SelectedSymbol(), Archicad::VisibleSymbols(library)[25].id);
    // The gallery item is saved as a PNG in the test's temporary folder.
    const auto file = temp.root / "galeria.png";
    ASSERT_TRUE(Host::SaveUserItemPng(*dialog.State().Item(2), file, error)) << error;
}

TEST_F(PlanSymbolCommand, RemovingAndRestoringSymbols) {
    Archicad::PlanSymbolLibrary library;
    // The custom symbol's id is kept so the second dialog can open with it selected.
    const std::int32_t custom = Archicad::AddCustomSymbol(library, "meu", {Archicad::MakeSymbolCircle(1, 0, 0)});
    const std::vector<Archicad::PlanSymbol> before = Archicad::VisibleSymbols(library);
    const std::int32_t builtIn = before[3].id;
    std::string error;
    // A built-in symbol is hidden without asking; the choice moves to the symbol now at its place.
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32700, "actions": [{"press": 14}, {"press": 20}]},
        {"dialog": 32700, "actions": [{"press": 14}, {"press": 14}, {"press": 20}]},
        {"dialog": 32700, "actions": [{"press": 15}, {"press": 20}]}], "alerts": [2, 1]})",
                                    error))
        << error;
    // Opened with the fourth visible symbol, a built-in, selected, so press 14 hides it without an
    // alert.
    Commands::PlanSymbolDialog first("resumo", true, {}, library, builtIn, 4.0);
    EXPECT_FALSE(first.Invoke());
    EXPECT_TRUE(first.Library().hiddenIds.contains(builtIn));
    EXPECT_EQ(first.SelectedSymbol(), before[4].id);
    // Loading the library again shows the hidden id already stored, although the dialog returned
    // false.
    EXPECT_EQ(Archicad::LoadPlanSymbolLibrary().hiddenIds.size(), 1u); // stored at once, also when cancelled

    // A custom symbol asks first: "Manter" keeps it, "Apagar" deletes it.
    Commands::PlanSymbolDialog second("resumo", true, {}, first.Library(), custom, 4.0);
    // Press 14 is given twice: the first alert, answered 2, keeps the symbol; the second, answered
    // 1, deletes it. That gives two alerts and no custom symbol left.
    EXPECT_FALSE(second.Invoke());
    EXPECT_TRUE(second.Library().customSymbols.empty());
    ASSERT_EQ(Fixture::User().alertsShown.size(), 2u);
    EXPECT_EQ(Fixture::User().alertsShown[0].largeText, "Apagar o simbolo \"meu\"?");

    // "Restaurar padrao" brings the built-in symbols back in their own order.
    Commands::PlanSymbolDialog third("resumo", true, {}, second.Library(), 0, 4.0);
    // Press 15 clears every hidden id, so the removed built-in returns to index 3.
    EXPECT_FALSE(third.Invoke());
    EXPECT_TRUE(third.Library().hiddenIds.empty());
    EXPECT_EQ(Archicad::VisibleSymbols(third.Library())[3].id, builtIn);
    // No fault is expected to be raised through the whole sequence.
    EXPECT_TRUE(Fixture::User().faults.empty());
}

// A symbol without a drawing is refused with a reason and nothing changes; an empty drawing never becomes one.
TEST_F(PlanSymbolCommand, ASymbolWithoutDrawingIsRefusedAndChangesNothing) {
    // Hides every built-in but id 0 and adds a custom symbol with no primitives, so the gallery
    // shows exactly two symbols and Cell(1) picks the empty one.
    Archicad::PlanSymbolLibrary library;
    for (const Archicad::PlanSymbol& s : Archicad::VisibleSymbols(library))
        if (s.id != 0)
            library.hiddenIds.insert(s.id);
    Archicad::PlanSymbol empty;
    empty.id = 1000;
    empty.name = "desenho selecionado";
    library.customSymbols.push_back(empty);
    ASSERT_TRUE(Archicad::StorePlanSymbolLibrary(library));
    ASSERT_EQ(Archicad::VisibleSymbols(Archicad::LoadPlanSymbolLibrary()).size(), 2u);
    // The project's JSON is captured so the test can show that the refusal leaves every element
    // untouched.
    const std::string before = Fixture::ProjectJson();
    Run(R"([{"item": 2, "mouseDown": )" + Cell(1) + R"(}, {"press": 19}])");
    EXPECT_EQ(Fixture::ProjectJson(), before);
    ASSERT_FALSE(Fixture::ReportLines().empty());
    // The refusal is reported as an alert line naming the symbol.
    EXPECT_TRUE(Fixture::ReportLines().back().alert);
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: O simbolo \"desenho selecionado\" nao tem desenho: escolha outro, ou selecione um desenho na "
              "planta e use Adicionar desenho. Nenhuma luminaria foi trocada.");

    // CheckNewSymbol also refuses an empty drawing, before any symbol is created from it.
    const Commands::SymbolRefusal refusal = Commands::CheckNewSymbol("novo", {});
    EXPECT_TRUE(refusal.refused);
    EXPECT_EQ(refusal.text, "Nenhum desenho selecionado.");
}
