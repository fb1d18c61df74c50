// An exception thrown inside a command's undoable step never reaches the host: the step reports it, ends with
// APIERR_GENERAL and is rolled back, and the command reports the failure as it reports a host error.

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/MethodologySheet.hpp"
#include "Commands/VerticalDrawing.hpp"
#include "Scene/SceneProject.hpp"

#include "api/Selection.hpp"

#include <functional>

namespace K = Kandelor;

namespace {

// The fixture holds a 4 x 4 m zone and one luminaire at (2, 2, 2.6), so each drawing command has a
// scene to act on.
class StepExceptionsTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
        SceneTest::AddZone("Sala", {SceneTest::Rect(0, 0, 4, 4)}, 2.8);
        luminaire = SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    }

public:
    // The luminaire's guid is kept so the UGR table case can select the luminaire before running.
    API_Guid luminaire;
};

TEST_F(StepExceptionsTest, EveryDrawingStepReportsTheExceptionAndIsRolledBack) {
    struct Case {
        const char* step;
        const char* failure; // the command's own line for the failed step
        std::function<void(StepExceptionsTest&)> run;
    };
    // Each case names the undoable step, the start of the command's own failure line, and the call
    // that runs the command.
    const Case cases[] = {
        {"Solvane: tabela UGR", "Desenhar a tabela UGR na Folha de Trabalho failed: APIERR_GENERAL",
         [](StepExceptionsTest& t) {
             Host::Fixture::Select({t.luminaire});
             K::Commands::UgrTableSheet();
         }},
        {"Solvane: quadro de luminarias", "Desenhar o quadro de luminarias failed: APIERR_GENERAL",
         [](StepExceptionsTest&) { K::Commands::LuminaireScheduleSheet(); }},
        {"Solvane: gerar vistas", "Preparar as vistas failed: APIERR_GENERAL",
         [](StepExceptionsTest&) { K::Commands::GenerateLightingViews(); }},
        {"Solvane: metodologia", "Atualizar a Folha de Trabalho de metodologia failed: APIERR_GENERAL",
         [](StepExceptionsTest&) {
             K::Commands::UpdateMethodologySheet(K::CalculationSettings{}, K::Simulation::ReferenceStandard::Nbr, {});
         }},
        {"Solvane: plano vertical no corte", "Desenhar os resultados no corte failed: APIERR_GENERAL",
         [](StepExceptionsTest&) {
             K::Archicad::DrawingOptions options; // the legend alone is drawn
             K::Commands::DrawAndReportVerticalResults("Solvane: plano vertical no corte", {}, options, 0.0, 0.0,
                                                       {"neste corte", "no corte A", "Desenhar os resultados no corte"},
                                                       "/tmp");
         }},
    };
    for (const Case& c : cases) {
        Host::Fixture::ClearReport();
        // The element count before the command is the baseline that the rollback must restore.
        const std::size_t before = Host::Fixture::Elements().size();
        // With this switch on, element creation in the host fixture throws, and the report shows
        // it as std::bad_alloc. It is turned off right after the run so the next case starts with
        // creation working.
        Host::Fixture::SwitchOff("throw:HostCreateElement");
        c.run(*this);
        Host::Fixture::SwitchOff("throw:HostCreateElement", false);
        const std::vector<std::string> lines = Lines();
        // The step's own report line carries the step name and the exception's type.
        const std::string thrown = std::string("EXCECAO em ") + c.step + ": std::bad_alloc";
        EXPECT_NE(std::find(lines.begin(), lines.end(), thrown), lines.end()) << c.step;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // The command's line only has to start with the failure text, and whatever follows it
            // is not checked.
            return l.starts_with(c.failure);
        })) << c.step;
        // The failure must reach the report only, with no alert shown.
        EXPECT_TRUE(Alerts().empty()) << c.step << ": " << Alerts().front();
        const std::vector<std::string>& failed = Host::Fixture::FailedSteps();
        // The step named last among the failed steps must be this case's own.
        EXPECT_TRUE(!failed.empty() && failed.back() == c.step) << c.step;
        EXPECT_EQ(Host::Fixture::Elements().size(), before) << c.step << ": nothing of the step is left";
    }
}

} // namespace
