/*
 * Tests the Zone requirement dialog against a scripted host. It checks the list of Zones with each
 * one's activity, required illuminance and uniformity, and the controls below it that show the
 * selected Zone. It also checks how scripted selections, typed values and button presses change
 * the entries returned after Invoke. The fixture builds three entries: one whose activity was
 * suggested by its name, one stored under a legacy key, and one with no activity. When a test
 * answers with two dialog blocks, its first Invoke plays the first block and its second Invoke
 * plays the second.
 */
#include "Analysis/ZoneRequirementDialog.hpp"
#include "Commands/CommandsTestSupport.hpp"

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

class ZoneRequirementDialogTest : public CommandsTest::HostTest {
protected:
    // The third field marks the activity as suggested by the Zone's name. Only the first entry has
    // it, and it is the one listed with "(sugerida pelo nome)".
    static std::vector<S::ZoneTaskEntry> Entries() {
        S::ZoneTaskEntry office{"Sala 1", S::MakeZoneTask("s22.2"), true};
        S::ZoneTaskEntry corridor{"Corredor", S::MakeZoneTask("circulacao"), false}; // a legacy key
        S::ZoneTaskEntry none{"Deposito", {}, false};
        return {office, corridor, none};
    }
    // Item 7 is the list. Row and column are 1-based, as the dialog numbers them, and are turned
    // into 0-based indexes. at() throws on a cell that does not exist, so a wrong index fails the
    // test.
    static std::string Cell(const DG::Panel& dialog, int row, int column) {
        return ItemOf(dialog, 7).listRows.at(std::size_t(row - 1)).at(std::size_t(column - 1));
    }
};

TEST_F(ZoneRequirementDialogTest, ListShowsEachZoneWithItsActivityAndTheSelectedZoneBelow) {
    K::Commands::ZoneRequirementDialog dialog(Entries(), S::ReferenceStandard::Iso);
    // Item 6 is the standard pop-up: ISO shows as its second row, and choosing row 1 in the next
    // test yields Nbr.
    EXPECT_EQ(ItemOf(dialog, 6).selected, 2);
    EXPECT_EQ(Cell(dialog, 1, 2), "22. Escrever, teclar, ler, processar dados (sugerida pelo nome)");
    EXPECT_EQ(Cell(dialog, 1, 3), "500 lx");
    EXPECT_EQ(Cell(dialog, 1, 4), "0,70");
    EXPECT_EQ(Cell(dialog, 2, 2), "1. Áreas de circulação e corredores");
    // A Zone with no task is listed as not checked, and its value columns show a dash.
    EXPECT_EQ(Cell(dialog, 3, 2), "(não verificar)");
    EXPECT_EQ(Cell(dialog, 3, 3), "-");
    // Sala 1 is selected: its section, its activity, its values; screens by the activity.
    EXPECT_EQ(ItemOf(dialog, 9).popUpRows.at(std::size_t(ItemOf(dialog, 9).selected - 1)), "22. Escritórios");
    EXPECT_EQ(ItemOf(dialog, 11).popUpRows.at(std::size_t(ItemOf(dialog, 11).selected - 1)),
              "Escrever, teclar, ler, processar dados  (500 lx)");
    // Item 22 is the screen pop-up. Its first row follows the activity, and here it names the
    // screen classes that activity implies.
    EXPECT_EQ(ItemOf(dialog, 22).popUpRows.at(0), "Automático (pela atividade: telas classes I e II)");
    EXPECT_EQ(ItemOf(dialog, 17).text.rfind("Tabela da norma: Em 500 lx, UGRL 19, Ra 80", 0), 0u);
    // The illuminance edit (item 13) is enabled because the selected Zone has an activity.
    EXPECT_TRUE(ItemOf(dialog, 13).enabled);
}

TEST_F(ZoneRequirementDialogTest, EditsClearTheSuggestionAndNoActivityDisablesTheValues) {
    // First block, traced: type 400 lx for row 1; select row 2 and set its activity to row 1 of
    // item 11 (no check); select row 3; pick standard row 1; press OK (19). The second block
    // selects row 3 and types into item 13, which that row leaves disabled.
    Answer(R"({"dialogs": [{"dialog": 32640, "actions": [
        {"item": 13, "value": 400}, {"item": 7, "select": 2}, {"item": 11, "select": 1},
        {"item": 7, "select": 3}, {"item": 6, "select": 1}, {"press": 19}]},
        {"dialog": 32640, "actions": [{"item": 7, "select": 3}, {"item": 13, "value": 999}, {"press": 19}]}]})");
    K::Commands::ZoneRequirementDialog dialog(Entries(), S::ReferenceStandard::Iso);
    ASSERT_TRUE(dialog.Invoke());
    const auto& entries = dialog.Entries();
    EXPECT_DOUBLE_EQ(entries[0].task.requiredEm, 400.0);
    // Typing a value clears the flag that the activity came from the name.
    EXPECT_FALSE(entries[0].suggestedByName);
    EXPECT_EQ(entries[1].task.activity, ""); // "Não verificar esta Zona"
    EXPECT_DOUBLE_EQ(entries[1].task.requiredEm, 0.0);
    EXPECT_DOUBLE_EQ(entries[1].task.requiredU0, 0.7);
    // Row 3 has no activity, so its edit is disabled and its requirement stays 0.
    EXPECT_DOUBLE_EQ(entries[2].task.requiredEm, 0.0); // edit disabled for a Zone without activity
    EXPECT_FALSE(ItemOf(dialog, 13).enabled);
    EXPECT_EQ(dialog.Standard(), S::ReferenceStandard::Nbr);
    EXPECT_TRUE(Host::Fixture::User().faults.empty());
    // The disabled edit cannot be typed into: the user stops there, and the dialog is cancelled.
    K::Commands::ZoneRequirementDialog typed(Entries(), S::ReferenceStandard::Iso);
    // The refused keystroke ends the script before OK is pressed, so Invoke reports a cancel.
    EXPECT_FALSE(typed.Invoke());
    EXPECT_NE(Host::Fixture::User().refusal.find("o item 13 do diálogo 32640 está desativado"), std::string::npos)
        << Host::Fixture::User().refusal;
}

TEST_F(ZoneRequirementDialogTest, UseForAllCopiesTheSelectedTaskAndCancelIsCancel) {
    // Row 4 of the screen pop-up, then "use for all" (16), then OK. The second block presses 20,
    // which cancels.
    Answer(R"({"dialogs": [{"dialog": 32640, "actions": [{"item": 22, "select": 4}, {"press": 16}, {"press": 19}]},
                          {"dialog": 32640, "actions": [{"press": 20}]}]})");
    {
        K::Commands::ZoneRequirementDialog dialog(Entries(), S::ReferenceStandard::Nbr);
        ASSERT_TRUE(dialog.Invoke());
        for (const S::ZoneTaskEntry& entry : dialog.Entries()) {
            EXPECT_EQ(entry.task.activity, "s22.2");
            // Row 4 of item 22 is stored as screen class 3 in every entry.
            EXPECT_EQ(entry.task.screenClass, 3);
            EXPECT_FALSE(entry.suggestedByName);
        }
        // The Zone that had no activity now lists the copied task's 500 lx.
        EXPECT_EQ(Cell(dialog, 3, 3), "500 lx");
    }
    // With no entries, the section and screen pop-ups are disabled, and the cancel in the second
    // block makes Invoke return false.
    K::Commands::ZoneRequirementDialog dialog({}, S::ReferenceStandard::Nbr);
    EXPECT_FALSE(ItemOf(dialog, 9).enabled);
    EXPECT_FALSE(ItemOf(dialog, 22).enabled);
    EXPECT_FALSE(dialog.Invoke());
}

} // namespace
