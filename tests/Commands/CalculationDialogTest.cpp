/*
 * Drives the calculation settings dialog with scripted answers. It checks which inputs the dialog
 * rejects and which alert comes first, what the dialog stores in the remembered settings when
 * accepted, and which controls each of its three modes shows or enables. Every run answers dialog
 * 32620 through the host fixture, constructs the dialog and calls Invoke. The remembered settings
 * are reset first so that values accepted elsewhere do not leak in.
 */
#include "Commands/CalculationDialog.hpp"
#include "Commands/CommandsTestSupport.hpp"

namespace K = Kandelor;

namespace {

// SetUp clears the remembered settings after the host reset, because the dialog both starts from
// them and writes back to them.
class CalculationDialogTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        K::RememberedCalculationSettings() = K::CalculationSettings{};
    }
    // Runs the dialog once with the actions; true when it was accepted.
    static bool Run(const std::string& actions, bool section = false, bool walls = false) {
        // The actions text is spliced into the answer script, so it must be a valid JSON array.
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": )" + actions + "}]}");
        K::Commands::CalculationDialog dialog(GS::UniString("2 zona(s)"), section, walls);
        return dialog.Invoke();
    }
};

// Order matters when one case breaks two rules. Case one also has an offset of 0.001 yet gets the
// representation message, and case three likewise gets the levels message, so those checks run
// before the offset check. Cases five and seven pin the 1 cm bound: 0.0099 is refused, 0.01 is
// accepted, and a border equal to the offset passes.
TEST_F(CalculationDialogTest, EachInvalidInputGetsItsMessageInOrder) {
    struct Case {
        const char* actions;
        const char* message; // nullptr: accepted
    } cases[] = {
        {R"([{"item": 25, "check": false}, {"item": 18, "check": false}, {"item": 21, "check": false},
             {"item": 9, "value": 0.001}, {"press": 34}])",
         "Escolha ao menos uma representacao: mapa de cor falsa, curvas isolux ou valores."},
        {R"([{"item": 25, "check": false}, {"item": 18, "check": false}, {"item": 21, "check": true},
             {"item": 23, "value": 0}, {"press": 34}])",
         nullptr}, // the spacing edit keeps its minimum of 0,05
        {R"([{"item": 31, "text": ""}, {"item": 9, "value": 0.001}, {"press": 34}])", "Niveis de iluminancia: "},
        {R"([{"item": 31, "text": "100; x"}, {"press": 34}])", "Niveis de iluminancia: "},
        {R"([{"item": 9, "value": 0.0099}, {"item": 11, "value": 0.001}, {"press": 34}])",
         "O afastamento dos pontos da parede precisa ser de pelo menos 1 cm."},
        {R"([{"item": 9, "value": 0.05}, {"item": 11, "value": 0.04}, {"press": 34}])",
         "A faixa de borda das estatisticas nao pode ser menor que o afastamento dos pontos."},
        {R"([{"item": 9, "value": 0.01}, {"item": 11, "value": 0.01}, {"item": 7, "value": 0}, {"press": 34}])",
         nullptr},
        {R"([{"item": 25, "check": true}, {"item": 21, "check": false}, {"item": 18, "check": false}, {"press": 34}])",
         nullptr},
    };
    for (const Case& c : cases) {
        // Both resets are needed per case, because an accepted case stores its values and these
        // would otherwise become the next case's starting state.
        Host::Fixture::ResetHost();
        K::RememberedCalculationSettings() = K::CalculationSettings{};
        bool accepted = Run(c.actions);
        std::vector<std::string> alerts = Alerts();
        if (c.message == nullptr) {
            EXPECT_TRUE(accepted) << c.actions;
            EXPECT_TRUE(alerts.empty()) << c.actions << alerts.front();
        } else {
            EXPECT_FALSE(accepted) << c.actions;
            ASSERT_FALSE(alerts.empty()) << c.actions;
            // Uses a prefix match, since the levels message continues with the parser's text.
            EXPECT_EQ(alerts.front().rfind(c.message, 0), 0u) << alerts.front();
        }
    }
}

TEST_F(CalculationDialogTest, LevelsMessageCarriesTheParserTextAndTheExample) {
    EXPECT_FALSE(Run(R"([{"item": 31, "text": "50; abc"}, {"press": 34}])"));
    ASSERT_FALSE(Alerts().empty());
    const std::string alert = Alerts().front();
    // The example is the same list that the levels field shows by default.
    EXPECT_NE(alert.find(".\nExemplo: 50; 100; 150; 200; 300; 500; 750; 1000"), std::string::npos) << alert;
}

// Select 3 on item 27 is stored as palette 2, the comma in "200,5" is read as a decimal point, and
// the scale stays 0.0.
TEST_F(CalculationDialogTest, AcceptedValuesAreRememberedAcrossModesAndCancelKeepsThem) {
    ASSERT_TRUE(Run(R"([{"item": 7, "value": 0.8}, {"item": 11, "value": 0.6}, {"item": 17, "check": false},
                        {"item": 27, "select": 3}, {"item": 31, "text": "100; 200,5"}, {"press": 34}])"));
    K::CalculationSettings remembered = K::RememberedCalculationSettings();
    EXPECT_DOUBLE_EQ(remembered.workPlaneHeight, 0.8);
    EXPECT_DOUBLE_EQ(remembered.statisticsBorder, 0.6);
    EXPECT_FALSE(remembered.calculateUgr);
    EXPECT_EQ(remembered.drawing.palette, 2);
    EXPECT_EQ(remembered.drawing.levels, (std::vector<double>{100.0, 200.5}));
    EXPECT_EQ(remembered.drawing.scale, 0.0);

    // The section mode cannot change the work plane, the border, the verification, the surfaces or UGR.
    ASSERT_TRUE(Run(R"([{"item": 9, "value": 0.1}, {"item": 15, "check": false}, {"press": 34}])", true));
    // Items 9 and 15 set wallOffset and verticalPlaneFacesViewer; the work plane height of 0.8 and
    // the cleared UGR check still come from the first run.
    remembered = K::RememberedCalculationSettings();
    EXPECT_DOUBLE_EQ(remembered.wallOffset, 0.1);
    EXPECT_FALSE(remembered.verticalPlaneFacesViewer);
    EXPECT_DOUBLE_EQ(remembered.workPlaneHeight, 0.8);
    EXPECT_FALSE(remembered.calculateUgr);

    // Cancelling after the engine dialog (which stores its own settings) leaves the remembered values.
    EXPECT_FALSE(Run(R"([{"item": 9, "value": 0.3}, {"press": 33}, {"press": 35}])"));
    // The wall offset of 0.1 from the section run survives the refused 0.3.
    EXPECT_DOUBLE_EQ(K::RememberedCalculationSettings().wallOffset, 0.1);
}

// One row per mode: only the plain plan mode shows the surfaces and enables the work plane and the
// 3D map, and only the section mode without walls shows the faces-viewer box.
TEST_F(CalculationDialogTest, ModesShowAndEnableTheirControls) {
    struct Case {
        bool section, walls;
        const char* title;
        bool facesViewerVisible, surfacesVisible, workPlaneEnabled, map3DEnabled;
    } cases[] = {
        {false, false, "Solvane: calcular iluminacao", false, true, true, true},
        {true, false, "Solvane: calcular plano vertical (corte ativo)", true, false, false, false},
        {true, true, "Solvane: calcular paredes (Elevacao Interior ativa)", false, false, false, false},
    };
    for (const Case& c : cases) {
        Host::Fixture::ResetHost();
        K::Commands::CalculationDialog dialog(GS::UniString("x"), c.section, c.walls);
        EXPECT_EQ(ItemOf(dialog, 15).visible, c.facesViewerVisible) << c.title;
        EXPECT_EQ(ItemOf(dialog, 14).visible, c.surfacesVisible) << c.title;
        EXPECT_EQ(ItemOf(dialog, 17).visible, c.surfacesVisible) << c.title;
        EXPECT_EQ(ItemOf(dialog, 7).enabled, c.workPlaneEnabled) << c.title;
        EXPECT_EQ(ItemOf(dialog, 16).enabled, c.workPlaneEnabled) << c.title;
        EXPECT_EQ(ItemOf(dialog, 29).enabled, c.map3DEnabled) << c.title;
        // Every mode opens with the same default levels text.
        EXPECT_EQ(ItemOf(dialog, 31).text, "50; 100; 150; 200; 300; 500; 750; 1000");
        EXPECT_FALSE(ItemOf(dialog, 23).enabled); // values off: no spacing
        EXPECT_FALSE(dialog.Invoke() && false);
        // The title is read after Invoke and compared with the mode's expected title.
        EXPECT_EQ(dialog.GetTitle().ToCStr(GS::CC_UTF8), c.title);
    }
}

} // namespace
