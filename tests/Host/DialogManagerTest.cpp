#include "Host/DialogResources.hpp"
#include "Support/TempEnv.hpp"
#include "api/DG.hpp"
#include "api/FileTypes.hpp"
#include "api/ToolDefaults.hpp"
#include "api/ToolSettingsDialog.hpp"
#include "dg/ScriptedUser.hpp"
#include "project/Json.hpp"
#include "project/ResourceModule.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace Fixture = Host::Fixture;

namespace {

constexpr const char* TestDialog = R"({"id": 32999, "name": "DLG_SolvaneTeste", "kind": "modal", "title": "Teste",
  "size": [300, 200], "defaultButton": 1, "cancelButton": 2, "items": [
  {"type": "button", "rect": [200, 160, 80, 24], "text": "OK"},
  {"type": "button", "rect": [110, 160, 80, 24], "text": "Cancelar"},
  {"type": "textEdit", "rect": [10, 40, 100, 20], "maxLength": 5},
  {"type": "realEdit", "rect": [10, 70, 100, 20], "min": 0.0, "max": 1.0},
  {"type": "checkBox", "rect": [10, 100, 100, 20], "text": "Opção"},
  {"type": "popUp", "rect": [120, 40, 100, 20], "rows": ["um", "dois"]},
  {"type": "listBox", "rect": [120, 70, 160, 80]},
  {"type": "posIntEdit", "rect": [10, 130, 60, 20], "min": 1, "max": 10},
  {"type": "realEdit", "rect": [120, 130, 60, 20], "shownWhenChecked": 5},
  {"type": "icon", "rect": [2, 2, 140, 30], "icon": 10202}]})";

class TestDialogPanel : public DG::ModalDialog,
                        public DG::PanelObserver,
                        public DG::ButtonItemObserver,
                        public DG::TextEditBaseObserver,
                        public DG::RealEditObserver,
                        public DG::PosIntEditObserver,
                        public DG::CheckItemObserver,
                        public DG::PopUpObserver,
                        public DG::ListBoxObserver,
                        public DG::CompoundItemObserver {
public:
    explicit TestDialogPanel(bool okCloses = true, bool showsExtra = true, const char* secondRow = "dois")
        : DG::ModalDialog(HostGetOwnResourceModule(), 32999), ok(*this, 1), cancel(*this, 2), text(*this, 3),
          real(*this, 4), check(*this, 5), popUp(*this, 6), list(*this, 7), count(*this, 8), extra(*this, 9),
          okCloses(okCloses), showsExtra(showsExtra) {
        popUp.AppendItem();
        popUp.AppendItem();
        popUp.SetItemText(1, "um");
        popUp.SetItemText(2, secondRow);
        extra.Hide();
        list.SetTabFieldCount(2);
        list.AppendItem();
        list.AppendItem();
        AttachToAllItems(*this);
        Attach(static_cast<DG::PanelObserver&>(*this));
    }
    ~TestDialogPanel() override {
        Detach(static_cast<DG::PanelObserver&>(*this));
        DetachFromAllItems(*this);
    }
    void PanelOpened(const DG::PanelOpenEvent&) override { events.push_back("opened"); }
    void PanelClosed(const DG::PanelCloseEvent& e) override { events.push_back(e.accepted ? "closed ok" : "closed"); }
    void ButtonClicked(const DG::ButtonClickEvent& e) override {
        events.push_back("press " + std::to_string(e.GetSource()->GetId()));
        if (e.GetSource() == &ok && okCloses)
            PostCloseRequest(Accept);
        if (e.GetSource() == &cancel)
            PostCloseRequest(Cancel);
    }
    void TextEditChanged(const DG::TextEditChangeEvent&) override {
        events.push_back("text " + text.GetText().ToCStr());
    }
    void RealEditChanged(const DG::RealEditChangeEvent&) override { events.push_back("real"); }
    void PosIntEditChanged(const DG::PosIntEditChangeEvent&) override { events.push_back("int"); }
    void CheckItemChanged(const DG::CheckItemChangeEvent&) override {
        events.push_back("check");
        if (showsExtra)
            extra.SetVisibility(check.IsChecked());
    }
    void PopUpChanged(const DG::PopUpChangeEvent&) override { events.push_back("popup"); }
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) override { events.push_back("row"); }
    void ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent&) override { events.push_back("double"); }

    DG::Button ok, cancel;
    DG::TextEdit text;
    DG::RealEdit real;
    DG::CheckBox check;
    DG::PopUp popUp;
    DG::SingleSelListBox list;
    DG::PosIntEdit count;
    DG::RealEdit extra; // shown while the check box is ticked
    bool okCloses;
    bool showsExtra;
    std::vector<std::string> events;
};

class DialogManagerTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        HostTest::UseDialogResources(temp.root, 32999, TestDialog);
    }
    void TearDown() override { Host::SetResourceFolder({}); }
    void Answers(const std::string& json) {
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(json, error)) << error;
    }
    TestSupport::TempEnv temp;
};

TEST_F(DialogManagerTest, UnscriptedDialogPressesTheDefaultButton) {
    TestDialogPanel dialog;
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"opened", "press 1", "closed ok"}));
    ASSERT_EQ(Fixture::User().dialogsShown.size(), 1u);
    EXPECT_FALSE(Fixture::User().dialogsShown[0].scripted);
    EXPECT_TRUE(Fixture::User().faults.empty());
}

TEST_F(DialogManagerTest, ScriptedActionsFireObserversAndRespectLimits) {
    Answers(R"({"dialogs": [{"dialog": 32999, "actions": [
        {"item": 3, "text": "ação123"}, {"item": 4, "value": 7.5}, {"item": 8, "value": 20},
        {"item": 5, "check": true}, {"item": 6, "select": 2}, {"item": 7, "doubleClick": 2}, {"press": 2}]}]})");
    TestDialogPanel dialog;
    EXPECT_FALSE(dialog.Invoke());
    EXPECT_EQ(dialog.text.GetText().ToCStr(), "ação1");
    EXPECT_EQ(dialog.real.GetValue(), 1.0);
    EXPECT_EQ(dialog.count.GetValue(), 10);
    EXPECT_TRUE(dialog.check.IsChecked());
    EXPECT_EQ(dialog.popUp.GetSelectedItem(), 2);
    EXPECT_EQ(dialog.list.GetSelectedItem(), 2);
    EXPECT_EQ(dialog.events,
              (std::vector<std::string>{"opened", "text a", "text aç", "text açã", "text ação", "text ação1", "real",
                                        "int", "check", "popup", "row", "double", "press 2", "closed"}));
    EXPECT_TRUE(Fixture::User().faults.empty());

    // The next opening has no script left: default button.
    TestDialogPanel again;
    EXPECT_TRUE(again.Invoke());
}

TEST_F(DialogManagerTest, ADialogLeftOpenIsAFaultAndClosedAsCancelled) {
    TestDialogPanel dialog(false);
    dialog.cancel.Disable();
    EXPECT_FALSE(dialog.Invoke());
    const auto& faults = Fixture::User().faults;
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("ficou aberto"), std::string::npos);
    EXPECT_EQ(Fixture::User().refusal, "");
}

// An answer the user cannot carry out stops the user there: the dialog closes as cancelled, the rest of the script
// is not done, and everything after it is declined.
TEST_F(DialogManagerTest, AnActionThatCannotBeDoneStopsTheUser) {
    struct Case {
        const char* action;
        const char* why;
    } cases[] = {
        {R"({"item":42,"text":"x"})", "o diálogo 32999 não tem o item 42 (tem os itens 1 a 10)"},
        {R"({"check":true,"item":4})", "o item 4 do diálogo 32999 é realEdit, e \"check\" vale para checkBox"},
        {R"({"press":5})", "o item 5 do diálogo 32999 é checkBox, e \"press\" vale para button ou iconButton"},
        {R"({"doubleClick":1,"item":6})", "o item 6 do diálogo 32999 é popUp, e \"doubleClick\" vale para listBox"},
        {R"({"item":9,"value":0.5})", "o item 9 do diálogo 32999 está oculto (aparece ao marcar o item 5)"},
        {R"({"item":3,"text":"abc"})", "o item 3 do diálogo 32999 está desativado"},
        {R"({"item":6,"select":3})", "o item 6 do diálogo 32999 (popUp) tem as linhas 1 a 2"},
        {R"({"item":6,"select":0})", "o item 6 do diálogo 32999 (popUp) tem as linhas 1 a 2"},
        {R"({"item":7,"select":3})", "o item 7 do diálogo 32999 (listBox) tem as linhas 1 a 2"},
        // Numbers beyond the 16 or 32 bits of what they name, whose low bits name something the dialog has.
        {R"({"item":65544,"value":3})", "o diálogo 32999 não tem o item 65544 (tem os itens 1 a 10)"},
        {R"({"press":65537})", "o diálogo 32999 não tem o item 65537 (tem os itens 1 a 10)"},
        {R"({"press":-4294967295})", "o diálogo 32999 não tem o item -4294967295 (tem os itens 1 a 10)"},
        // An item's number whose low 32 bits name an item the action applies to (8, the count; 5, the check box).
        {R"({"item":4294967304,"value":3})", "o diálogo 32999 não tem o item 4294967304 (tem os itens 1 a 10)"},
        {R"({"check":true,"item":-4294967291})", "o diálogo 32999 não tem o item -4294967291 (tem os itens 1 a 10)"},
        {R"({"item":7,"select":65538})", "o item 7 do diálogo 32999 (listBox) tem as linhas 1 a 2"},
        {R"({"at":[5,5],"item":4,"wheel":4294967297})",
         "o giro 4294967297 da roda está fora do intervalo -2147483648 a 2147483647"},
    };
    for (const Case& c : cases) {
        Fixture::ResetHost();
        Answers(std::string(R"({"alerts": [1], "files": ["/tmp/a.ies"], "toolSettings": [{"ok": true}],
            "dialogs": [{"dialog": 32999, "actions": [{"item": 8, "value": 3}, )") +
                c.action + R"(, {"item": 5, "check": true}, {"press": 1}]},
            {"dialog": 32999, "actions": [{"press": 1}]}]})");
        TestDialogPanel dialog;
        dialog.text.Disable();
        EXPECT_FALSE(dialog.Invoke()) << c.action;
        EXPECT_EQ(Fixture::User().refusal, std::string("resposta inutilizável em dialogs[0].actions[1] ") + c.action +
                                               ": " + c.why + " (veja solvane dialogs 32999)");
        // The action before was done, nothing after the refused one; no default button: closed as cancelled.
        EXPECT_EQ(dialog.events, (std::vector<std::string>{"opened", "int", "closed"})) << c.action;
        EXPECT_TRUE(Fixture::User().dialogsShown.back().cancelledByUser);
        // Whatever comes after is declined: the next dialog despite its script, alerts, files, tool settings.
        TestDialogPanel next;
        EXPECT_FALSE(next.Invoke());
        EXPECT_EQ(next.events, (std::vector<std::string>{"opened", "closed"}));
        EXPECT_EQ(DGAlert(-2, "Solvane", "Apagar?", "", "Apagar", "Manter"), 2);
        EXPECT_EQ(DGAlert(-1, "Solvane", "Aviso", "", "OK"), 1);
        DG::FileDialog open(DG::FileDialog::OpenFile);
        EXPECT_FALSE(open.Invoke());
        EXPECT_EQ(HostOpenToolSettingsDialog(API_DimensionID), APIERR_CANCEL);
        EXPECT_EQ(Fixture::User().faults.size(), 1u) << c.action;
    }
}

// A refused answer is quoted as one readable line however large it is: its start, then how large it was.
TEST_F(DialogManagerTest, ARefusedAnswerIsQuotedCut) {
    const std::string text(1 << 20, 'a');
    const std::string answer = R"({"item":42,"text":")" + text + R"("})";
    Answers(R"({"dialogs": [{"dialog": 32999, "actions": [)" + answer + "]}]}");
    TestDialogPanel dialog;
    EXPECT_FALSE(dialog.Invoke());
    const std::string& refusal = Fixture::User().refusal;
    const std::string quoted = "resposta inutilizável em dialogs[0].actions[0] " + answer.substr(0, 200) +
                               "... (cortado: " + std::to_string(answer.size()) + " bytes)";
    EXPECT_EQ(refusal,
              quoted + ": o diálogo 32999 não tem o item 42 (tem os itens 1 a 10) (veja solvane dialogs 32999)");
    EXPECT_LT(refusal.size(), 400u);

    // Cut at a character: a text of two-byte characters never ends in half of one.
    const std::string accents = R"({"item":42,"text":")" + [] {
        std::string t;
        for (int i = 0; i < 200; ++i)
            t += "é";
        return t;
    }() + R"("})";
    Fixture::ResetHost();
    Answers(R"({"dialogs": [{"dialog": 32999, "actions": [)" + accents + "]}]}");
    TestDialogPanel again;
    EXPECT_FALSE(again.Invoke());
    const std::string start = "resposta inutilizável em dialogs[0].actions[0] ";
    const std::string cut =
        Fixture::User().refusal.substr(start.size(), Fixture::User().refusal.find("... (cortado") - start.size());
    EXPECT_EQ(cut, accents.substr(0, 199)); // 19 bytes of its start, then 90 characters of two bytes

    // A key of the answer's own, which names no action, is not read and so not quoted past the answer's start.
    const std::string keyed = R"({")" + std::string(1 << 20, 'a') + R"(":1,"check":true,"item":4})";
    Fixture::ResetHost();
    Answers(R"({"dialogs": [{"dialog": 32999, "actions": [)" + keyed + "]}]}");
    TestDialogPanel withKey;
    EXPECT_FALSE(withKey.Invoke());
    const std::string why = ": o item 4 do diálogo 32999 é realEdit, e \"check\" vale para checkBox (veja solvane "
                            "dialogs 32999)";
    const std::string& keyRefusal = Fixture::User().refusal;
    EXPECT_LT(keyRefusal.size(), 400u);
    ASSERT_GT(keyRefusal.size(), why.size());
    EXPECT_EQ(keyRefusal.substr(keyRefusal.size() - why.size()), why);
    EXPECT_NE(keyRefusal.find("... (cortado: " + std::to_string(keyed.size()) + " bytes)"), std::string::npos);
}

TEST_F(DialogManagerTest, AnItemShownByACheckBoxTakesItsAnswerOnceTicked) {
    Answers(R"({"dialogs": [{"dialog": 32999, "actions": [{"item": 5, "check": true}, {"item": 9, "value": 0.5},
        {"item": 6, "select": 2}, {"press": 1}]}]})");
    TestDialogPanel dialog;
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_EQ(dialog.extra.GetValue(), 0.5);
    EXPECT_EQ(Fixture::User().refusal, "");
    EXPECT_EQ(Fixture::User().faults, std::vector<std::string>());
}

// What a resource says about its items (a pop-up's rows, an item shown by a check box) holds for the dialog as the
// command fills it, or the difference is a fault.
TEST_F(DialogManagerTest, ResourceNotesThatDisagreeWithTheDialogAreFaults) {
    Answers(R"({"dialogs": [{"dialog": 32999, "actions": [{"item": 5, "check": true}, {"press": 1}]},
        {"dialog": 32999, "actions": [{"press": 1}]}]})");
    TestDialogPanel stillHidden(true, false);
    stillHidden.Invoke();
    EXPECT_EQ(Fixture::User().faults,
              std::vector<std::string>{"o recurso do diálogo 32999 diz que o item 9 aparece só com o item 5 marcado, "
                                       "mas ele está oculto com o item marcado"});
    TestDialogPanel otherRows(true, true, "três");
    otherRows.Invoke();
    ASSERT_EQ(Fixture::User().faults.size(), 2u);
    EXPECT_EQ(Fixture::User().faults[1],
              "o recurso do diálogo 32999 diz que o item 6 tem 2 linhas, mas o comando o preencheu com 2 outras");
}

TEST_F(DialogManagerTest, AlertAndFileAnswersThatCannotBeGivenStopTheUser) {
    Answers(R"({"alerts": [3, 1]})");
    EXPECT_EQ(DGAlert(-2, "Solvane", "Apagar?", "", "Apagar", "Manter"), 2); // declined
    EXPECT_EQ(Fixture::User().refusal,
              "resposta inutilizável em alerts[0] 3: o alerta \"Apagar?\" tem os botões 1 a 2");
    EXPECT_EQ(DGAlert(-2, "Solvane", "Apagar?", "", "Apagar", "Manter"), 2); // the user stopped
    Answers(R"({"files": [null, "/tmp/luminaria.txt"]})");
    const FTM::TypeID ies = FTM::FileTypeManager("IES").AddType(FTM::FileType("Fotometria IES", "ies"));
    DG::FileDialog open(DG::FileDialog::OpenFile);
    open.AddFilter(ies, "Fotometria IES");
    EXPECT_FALSE(open.Invoke()); // null: cancelled by the user, not refused
    EXPECT_EQ(Fixture::User().refusal, "");
    EXPECT_FALSE(open.Invoke());
    EXPECT_EQ(Fixture::User().refusal, "resposta inutilizável em files[1] \"/tmp/luminaria.txt\": o arquivo não é de "
                                       "um tipo do filtro do diálogo \"\" (.ies)");
}

TEST_F(DialogManagerTest, AlertsAndFileDialogs) {
    Answers(R"({"alerts": [2, 3], "files": ["/tmp/a.ies", null], "folders": ["/tmp"]})");
    EXPECT_EQ(DGAlert(-3, "Solvane", "Exportar?", "", "Exportar", "Cancelar", "Outra pasta..."), 2);
    EXPECT_EQ(DGAlert(-3, "Solvane", "Exportar?", "", "Exportar", "Cancelar", "Outra pasta..."), 3);
    EXPECT_EQ(DGAlert(-1, "Solvane", "Aviso", "", "OK"), 1); // unscripted
    ASSERT_EQ(Fixture::User().alertsShown.size(), 3u);
    EXPECT_EQ(Fixture::User().alertsShown[0].buttons.size(), 3u);
    EXPECT_TRUE(Fixture::User().faults.empty());

    DG::FileDialog open(DG::FileDialog::OpenFile);
    ASSERT_TRUE(open.Invoke());
    std::filesystem::path chosen;
    ASSERT_EQ(open.GetSelectedFile().ToPath(&chosen), NoError);
    EXPECT_EQ(chosen, "/tmp/a.ies");
    EXPECT_FALSE(open.Invoke()); // null cancels
    EXPECT_FALSE(open.Invoke()); // unscripted cancels
    DG::FileDialog folder(DG::FileDialog::OpenFolder);
    EXPECT_TRUE(folder.Invoke());
}

TEST_F(DialogManagerTest, OnlyTheUsersOwnCancelIsACancel) {
    Answers(
        R"({"dialogs": [{"dialog": 32999, "actions": [{"press": 2}]}, {"dialog": 32999, "actions": [{"close": true}]},
        {"dialog": 32999, "actions": [{"item": 5, "check": true}]}]})");
    for (int i = 0; i < 4; ++i) {
        TestDialogPanel dialog(i != 2);
        dialog.Invoke();
    }
    const auto& shown = Fixture::User().dialogsShown;
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[0].cancelledByUser);  // its cancel button
    EXPECT_TRUE(shown[1].cancelledByUser);  // its close box
    EXPECT_TRUE(shown[2].cancelledByUser);  // left open by the script: closed as cancelled
    EXPECT_FALSE(shown[3].cancelledByUser); // the default button
    EXPECT_TRUE(shown[3].accepted);
}

TEST_F(DialogManagerTest, MalformedAnswersAreRefusedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"([])", "respostas"},
        {R"({"dialog": []})", "campo desconhecido"},
        {R"({"dialogs": [{"dialog": "x", "actions": []}]})", "dialogs[0]"},
        {R"({"dialogs": [{"dialog": 1, "actions": [{"item": 3}]}]})", "dialogs[0].actions[0]"},
        {R"({"dialogs": [{"dialog": 1, "actions": [{"text": "a"}]}]})", "falta o número do item"},
        {R"({"alerts": [4]})", "alerts[0]"},
        {R"({"files": [3]})", "files[0]"},
        {R"({"palettes": [{"palette": 32999}]})", "palettes[0]"},
        {R"({"palettes": [{"palette": 32999, "actions": [{"item": 3}]}]})", "palettes[0].actions[0]"},
        {R"({"place": [{"x": 1}]})", "place[0]"},
        {R"({"place": [{"x": 1, "y": 2, "z": 3}]})", "campo desconhecido \"z\""},
        {R"({"place": [{"x": 1, "y": 2, "storey": 1.5}]})", "place[0]"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Fixture::SetAnswers(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " -> " << error;
    }
}

// A dialog, palette or storey number beyond the bits of its type would, cut, name another one (-4294934646 is 32650
// in 32 bits): the answers load, but the user starts stopped with that refusal, and no script of the file is used.
TEST_F(DialogManagerTest, NumbersBeyondWhatTheyNameStopTheUserBeforeAnyDialog) {
    struct Case {
        std::string json;
        std::string refusal;
    } cases[] = {
        {R"({"dialogs": [{"dialog": -4294934297, "actions": [{"press": 2}]}]})",
         "dialogs[0].dialog -4294934297: fora do intervalo -2147483648 a 2147483647"},
        {R"({"dialogs": [{"dialog": 4295000295, "actions": [{"press": 2}]}]})",
         "dialogs[0].dialog 4295000295: fora do intervalo -2147483648 a 2147483647"},
        {R"({"palettes": [{"palette": 4295000294, "actions": [{"press": 2}]}]})",
         "palettes[0].palette 4295000294: fora do intervalo -2147483648 a 2147483647"},
        {R"({"place": [{"x": 1, "y": 2, "storey": 65536}]})",
         "place[0].storey 65536: fora do intervalo -32768 a 32767"},
        {R"({"place": [{"x": 1, "y": 2, "storey": -32769}]})",
         "place[0].storey -32769: fora do intervalo -32768 a 32767"},
    };
    for (const Case& c : cases) {
        Fixture::ResetHost();
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(c.json, error)) << error;
        EXPECT_EQ(Fixture::User().refusal, "resposta inutilizável em " + c.refusal) << c.json;
        // 32999 is both numbers cut to 32 bits: its script would press Cancel; a stopped user cancels it unscripted.
        TestDialogPanel dialog;
        EXPECT_FALSE(dialog.Invoke()) << c.json;
        EXPECT_EQ(dialog.events, (std::vector<std::string>{"opened", "closed"})) << c.json;
    }
    // At the edges of their types they are answers like any other.
    Fixture::ResetHost();
    std::string error;
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 2147483647, "actions": []}],
        "place": [{"x": 1, "y": 2, "storey": -32768}, {"x": 1, "y": 2, "storey": 32767}]})",
                                    error))
        << error;
    EXPECT_EQ(Fixture::User().refusal, "");
    ASSERT_EQ(Fixture::User().placements.size(), 2u);
    EXPECT_EQ(Fixture::User().placements[0].storey, std::int16_t(-32768));
    EXPECT_EQ(Fixture::User().placements[1].storey, std::int16_t(32767));
}

constexpr const char* TestPalette = R"({"id": 32998, "name": "DLG_SolvanePaleta", "kind": "palette", "title": "Paleta",
  "size": [300, 200], "items": [
  {"type": "textEdit", "rect": [10, 10, 100, 20]},
  {"type": "button", "rect": [10, 40, 80, 24], "text": "Carregar"},
  {"type": "listBox", "rect": [10, 70, 160, 80]},
  {"type": "text", "rect": [10, 160, 200, 20], "text": ""},
  {"type": "button", "rect": [200, 40, 80, 24], "text": "Inserir"}]})";

class TestPalettePanel : public DG::Palette,
                         public DG::ButtonItemObserver,
                         public DG::TextEditBaseObserver,
                         public DG::ListBoxObserver,
                         public DG::CompoundItemObserver {
public:
    TestPalettePanel()
        : DG::Palette(HostGetOwnResourceModule(), 32998, GS::Guid()), address(*this, 1), load(*this, 2), list(*this, 3),
          status(*this, 4), insert(*this, 5) {
        AttachToAllItems(*this);
    }
    ~TestPalettePanel() override { DetachFromAllItems(*this); }
    void ButtonClicked(const DG::ButtonClickEvent& e) override {
        if (e.GetSource() == &load) {
            list.AppendItem();
            list.AppendItem();
            status.SetText(GS::UniString("2 produtos em " + address.GetText().ToCStr(), GS::CC_UTF8));
        } else if (e.GetSource() == &insert) {
            events.push_back("insert " + std::to_string(list.GetSelectedItem()));
            Hide();
        }
    }
    void TextEditChanged(const DG::TextEditChangeEvent&) override { events.push_back("typed"); }
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) override {
        events.push_back("row " + std::to_string(list.GetSelectedItem()));
    }
    void ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent&) override { events.push_back("double"); }

    DG::TextEdit address;
    DG::Button load;
    DG::SingleSelListBox list;
    DG::LeftText status;
    DG::Button insert;
    std::vector<std::string> events;
};

TEST_F(DialogManagerTest, PaletteScriptsDriveTheShownPaletteAndSayWhatTheyLeftUndone) {
    std::ofstream(temp.root / "resources" / "dialogs" / "32998.json") << TestPalette;
    Host::SetResourceFolder(temp.root / "resources");
    Answers(R"({"palettes": [{"palette": 32998, "actions": [{"item": 1, "text": "/cat"}, {"press": 2},
        {"item": 3, "select": 2}, {"item": 3, "doubleClick": 1}, {"press": 5}, {"press": 2}]},
        {"palette": 32998, "actions": [{"press": 2}]}]})");
    std::vector<std::string> shown;
    Host::TheScriptedUser().show = [&shown](const std::string& line) { shown.push_back(line); };
    TestPalettePanel palette;
    palette.Show();
    Host::RunPaletteScripts();
    EXPECT_EQ(palette.events,
              (std::vector<std::string>{"typed", "typed", "typed", "typed", "row 2", "row 1", "double", "insert 1"}));
    EXPECT_FALSE(palette.IsVisible());
    // What the load wrote in the palette, as a user reads it.
    EXPECT_EQ(shown, (std::vector<std::string>{"[paleta 32998] Paleta", "  2 produtos em /cat"}));
    const auto unused = Host::UnusedAnswers();
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0], "paleta 32998: as ações 6 a 6 do roteiro não foram feitas (a paleta fechou antes)");
    // The second script found the palette closed.
    ASSERT_EQ(Fixture::User().faults.size(), 1u);
    EXPECT_EQ(Fixture::User().faults[0], "paleta 32998 não está aberta: o roteiro dela não foi usado");
}

constexpr const char* LongTextDialog = R"({"id": 32997, "name": "DLG_SolvaneTexto", "kind": "modal", "title": "Texto",
  "size": [300, 200], "defaultButton": 1, "cancelButton": 2, "items": [
  {"type": "button", "rect": [200, 160, 80, 24], "text": "OK"},
  {"type": "button", "rect": [110, 160, 80, 24], "text": "Cancelar"},
  {"type": "textEdit", "rect": [10, 40, 200, 20]},
  {"type": "icon", "rect": [2, 2, 140, 30], "icon": 10202}]})";

// Records the field's length in bytes at each change (read from the host's state: reading the text itself at every
// character would make the test quadratic), and sets a text of its own at one change.
class LongTextPanel : public DG::ModalDialog,
                      public DG::ButtonItemObserver,
                      public DG::TextEditBaseObserver,
                      public DG::CompoundItemObserver {
public:
    explicit LongTextPanel(std::size_t setsOwnTextAt)
        : DG::ModalDialog(HostGetOwnResourceModule(), 32997), ok(*this, 1), text(*this, 3),
          setsOwnTextAt(setsOwnTextAt) {
        AttachToAllItems(*this);
    }
    ~LongTextPanel() override { DetachFromAllItems(*this); }
    void ButtonClicked(const DG::ButtonClickEvent& e) override {
        if (e.GetSource() == &ok)
            PostCloseRequest(Accept);
    }
    void TextEditChanged(const DG::TextEditChangeEvent& e) override {
        lengths.push_back(State().Item(3)->text.size());
        sources.push_back(e.GetSource() == &text);
        if (lengths.size() == setsOwnTextAt)
            text.SetText(GS::UniString("escrito pelo diálogo", GS::CC_UTF8));
    }
    DG::Button ok;
    DG::TextEdit text;
    std::size_t setsOwnTextAt;
    std::vector<std::size_t> lengths;
    std::vector<bool> sources;
};

// A long answer is typed as a person types it: one change a character, astral characters (two UTF-16 units) as one,
// the field holding exactly what was typed so far at each change, also after the dialog set a text of its own.
TEST_F(DialogManagerTest, ALongAnswerIsTypedOneCharacterAtATime) {
    std::ofstream(temp.root / "resources" / "dialogs" / "32997.json") << LongTextDialog;
    Host::SetResourceFolder(temp.root / "resources");
    const std::string pieces[] = {"a", "é", "€", "😀"};
    std::string typed;
    std::vector<std::size_t> expected; // the bytes typed after each character
    for (int i = 0; i < 100000; ++i) {
        typed += pieces[i % 4];
        expected.push_back(typed.size());
    }
    Answers(R"({"dialogs": [{"dialog": 32997, "actions": [{"item": 3, "text": ")" + typed + R"("}, {"press": 1}]}]})");
    LongTextPanel dialog(50001);
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_TRUE(Fixture::User().refusal.empty()) << Fixture::User().refusal;
    EXPECT_TRUE(dialog.text.GetText().ToCStr() == typed);
    ASSERT_EQ(dialog.lengths.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(dialog.lengths[i], expected[i]) << "change " << i + 1;
    EXPECT_EQ(std::count(dialog.sources.begin(), dialog.sources.end(), true), std::ptrdiff_t(expected.size()));
}

} // namespace

namespace {

TEST(ToolSettingsDialog, ScriptedOkChangesTheDefaultsAndCancelIsReported) {
    Fixture::ResetHost();
    Fixture::AddStorey(0, 0.0, "Térreo");
    EXPECT_EQ(HostOpenToolSettingsDialog(API_DimensionID), NoError); // unscripted: OK, nothing changed
    std::string error;
    ASSERT_TRUE(
        Fixture::SetAnswers(R"({"toolSettings": [{"ok": true, "fields": {"textSize": 2.5}}, {"ok": false}]})", error))
        << error;
    EXPECT_EQ(HostOpenToolSettingsDialog(API_DimensionID), NoError);
    API_Element defaults;
    defaults.header.typeID = API_DimensionID;
    ASSERT_EQ(HostGetElementDefaults(&defaults, nullptr), NoError);
    EXPECT_EQ(defaults.fields["textSize"].AsNumber(), 2.5);
    EXPECT_EQ(HostOpenToolSettingsDialog(API_DimensionID), APIERR_CANCEL);
    EXPECT_EQ(Fixture::User().toolSettingsShown.size(), 2u); // since the answers were given
    EXPECT_FALSE(Fixture::SetAnswers(R"({"toolSettings": [{"fields": {}}]})", error));
    EXPECT_NE(error.find("toolSettings[0]"), std::string::npos);
}

// Tool settings fields become the tool's defaults and then fields of the elements it makes: a field the project
// reader refuses is an answer that cannot be carried out, named with the reader's words, and the defaults stay.
TEST(ToolSettingsDialog, FieldsTheProjectReaderRefusesStopTheUserAndLeaveTheDefaults) {
    struct Case {
        const char* fields;
        const char* refusal;
    } cases[] = {
        {R"({"flags":"abc"})", R"({"flags":"abc"}: fields.flags: deve ser um número inteiro)"},
        {R"({"flags":4294967296})",
         R"({"flags":4294967296}: fields.flags: fora do intervalo -2147483648 a 2147483647)"},
        {R"({"x":"abc"})", R"({"x":"abc"}: fields.x: deve ser um número)"},
        {R"({"name":12})", R"({"name":12}: fields.name: deve ser um texto)"},
        {R"({"lightColor":5})", R"({"lightColor":5}: fields.lightColor: deve ser uma lista)"},
        {R"({"lightColor":[1,1,"a"]})", R"({"lightColor":[1,1,"a"]}: fields.lightColor[2]: deve ser um número)"},
        {R"({"surface":1e300})", R"({"surface":1e+300}: fields.surface: deve ser um número inteiro)"},
        {R"({"begX":[1]})", R"({"begX":[1]}: fields.begX: deve ser um número)"},
        {R"({"mesh3d":{"vertices":[["a"]]}})",
         R"({"mesh3d":{"vertices":[["a"]]}}: fields.mesh3d.vertices[0]: deve ser uma lista de 2 ou 3 números)"},
        {R"({"mesh3d":[{"vertices":[[0,0,"z"]]}]})",
         R"({"mesh3d":[{"vertices":[[0,0,"z"]]}]}: fields.mesh3d[0].vertices[0][2]: deve ser um número)"},
    };
    for (const Case& c : cases) {
        Fixture::ResetHost();
        Fixture::AddStorey(0, 0.0, "Térreo");
        API_Element before;
        before.header.typeID = API_DimensionID;
        ASSERT_EQ(HostGetElementDefaults(&before, nullptr), NoError);
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(std::string(R"({"toolSettings": [{"ok": true, "fields": )") + c.fields +
                                            R"(}, {"ok": true, "fields": {"textSize": 2.5}}]})",
                                        error))
            << error;
        EXPECT_EQ(HostOpenToolSettingsDialog(API_DimensionID), APIERR_CANCEL) << c.fields;
        EXPECT_EQ(Fixture::User().refusal, std::string("resposta inutilizável em toolSettings[0] ") + c.refusal);
        // The user stopped: the next tool settings dialog is cancelled despite its good answer.
        EXPECT_EQ(HostOpenToolSettingsDialog(API_DimensionID), APIERR_CANCEL) << c.fields;
        API_Element after;
        after.header.typeID = API_DimensionID;
        ASSERT_EQ(HostGetElementDefaults(&after, nullptr), NoError);
        EXPECT_EQ(after.fields, before.fields) << c.fields;
    }
}

} // namespace
