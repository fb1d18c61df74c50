/*
 * Checks whether the Radiance programs are present and really calculate. Plain report lines for
 * the log come from the installation alone, while the dialog texts and verdict are built from a
 * RadianceCheckState. RunRadianceTest fills that state's result and test-run flag. The modal
 * dialog owns one state: it searches for the installation and runs the test when constructed, and
 * again on retest. ShowRadianceCheck hands back the state as the dialog closed.
 * ReportRadianceInstallation logs the report lines, then shows the dialog.
 */
#include "Diagnostics/RadianceCheck.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Diagnostics/ReportFiles.hpp"

#include "api/DG.hpp"
#include "api/Resources.hpp"
#include "api/Shell.hpp"

#include <algorithm>
#include <array>

namespace Kandelor::Diagnostics {

namespace {

using Commands::FormatFixed;
using Commands::FormatFixedComma;

// The item numbers given in the dialog's constructor refer to items of this dialog resource.
constexpr GSResID RadianceCheckResourceId = 32760;
// Roles pair with Radiance::RequiredPrograms by index; any required program past the fourth is
// listed without a role.
constexpr std::array<const char*, 4> ProgramRoles{"converte a fotometria IES", "posiciona cada luminária",
                                                  "monta a cena", "calcula a iluminância"};

std::string FolderText(const std::filesystem::path& folder) {
    return folder.string();
}

// Without a bin folder every program counts as missing, whatever the missing list holds.
bool IsMissing(const Radiance::Installation& installation, const std::string& program) {
    if (installation.binFolder.empty())
        return true;
    const auto& missing = installation.missingPrograms;
    return std::find(missing.begin(), missing.end(), program) != missing.end();
}

} // namespace

// When no bin folder was found, only the searched folders are listed and the function stops there.
// Otherwise it reports the origin, the bin and lib folders, the version answer and either
// completeness or the missing programs.
std::vector<std::string> InstallationReportLines(const std::filesystem::path& addOnFolder,
                                                 const Radiance::Installation& installation) {
    std::vector<std::string> lines{"=== Instalacao do Radiance ==="};
    // The warning about an unknown add-on folder is added without stopping the report.
    if (addOnFolder.empty())
        lines.emplace_back("Aviso: nao foi possivel descobrir a pasta do add-on; a copia embutida nao foi procurada.");
    if (installation.binFolder.empty()) {
        lines.emplace_back("Radiance NAO encontrado. Pastas procuradas:");
        for (const auto& folder : installation.searchedFolders)
            lines.push_back("  " + FolderText(folder));
        lines.emplace_back("A copia embutida deveria estar na pasta \"Solvane Radiance\" ao lado do Solvane.so; ela "
                           "vem no pacote do Solvane (ou defina RADIANCE com a pasta de uma instalacao do Radiance).");
        return lines;
    }
    // A source of 1 is reported as the embedded copy; any other value is reported as a separate
    // installation.
    lines.push_back(std::string("Origem: ") +
                    (installation.source == 1 ? "copia embutida no add-on" : "instalacao separada no sistema"));
    lines.push_back("Pasta bin: " + FolderText(installation.binFolder));
    lines.push_back("Pasta lib (RAYPATH): " + (installation.libFolder.empty() ? std::string("NAO encontrada")
                                                                              : FolderText(installation.libFolder)));
    lines.push_back("rtrace -version: " +
                    (installation.version.empty() ? std::string("(sem resposta)") : installation.version));
    if (installation.complete) {
        lines.emplace_back("Todas as ferramentas necessarias foram encontradas.");
    } else {
        std::string missing;
        // Joins the names with ", ", so {"rtrace", "oconv"} becomes "rtrace, oconv".
        for (const auto& program : installation.missingPrograms)
            missing += (missing.empty() ? "" : ", ") + program;
        lines.push_back("FALTANDO: " + missing);
    }
    return lines;
}

// Holds the same facts as the report lines, split by line feeds for the dialog's text item.
// Without a bin folder it shows only the searched folders.
std::string InstallationText(const Radiance::Installation& installation) {
    if (installation.binFolder.empty()) {
        std::string text = "Pastas procuradas:";
        for (const auto& folder : installation.searchedFolders)
            text += "\n  " + FolderText(folder);
        return text;
    }
    std::string text =
        std::string("Origem: ") +
        (installation.source == 1 ? "cópia embutida no Solvane (a versão testada)" : "instalação separada no sistema");
    text +=
        "\nVersão: " + (installation.version.empty() ? std::string("(o rtrace não respondeu)") : installation.version);
    text += "\nProgramas: " + FolderText(installation.binFolder);
    text += "\nBiblioteca: " +
            (installation.libFolder.empty() ? std::string("não encontrada") : FolderText(installation.libFolder));
    return text;
}

// Builds one line per required program: a check or cross mark, the name, its role and a missing
// marker. Lines are separated by line feeds, with none after the last.
std::string ProgramsText(const Radiance::Installation& installation) {
    std::string text;
    const auto& programs = Radiance::RequiredPrograms();
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const bool missing = IsMissing(installation, programs[i]);
        if (i > 0)
            text += '\n';
        text += (missing ? "✗  " : "✓  ") + programs[i];
        if (i < ProgramRoles.size())
            text += std::string(" - ") + ProgramRoles[i];
        if (missing)
            text += "  (FALTANDO)";
    }
    return text;
}

// Covers three cases: the test was not run, it ran but Radiance could not calculate (the error
// text is shown), or it calculated. In the last case the deviation is a fraction shown as a
// percent, so 0.013 appears as "1,30" with comma decimals.
std::string TestText(const RadianceCheckState& state) {
    if (!state.testRun)
        return "Não executado: falta(m) programa(s) do Radiance.";
    const auto& r = state.result;
    if (!r.calculated)
        return "O Radiance não conseguiu calcular:\n" + r.errorText;
    return "Fonte de 1000 lm a 3 m, ponto logo abaixo:\n  calculado " + FormatFixedComma(r.computedLux, 2) +
           " lx,  exato " + FormatFixedComma(r.exactLux, 2) + " lx\n  maior diferença " +
           FormatFixedComma(r.maxDeviation * 100.0, 2) + " % (aceito até 2 %),  " + FormatFixedComma(r.seconds, 1) +
           " s";
}

// The checks run in order, and the first that holds decides. A missing bin folder outranks an
// incomplete installation, which outranks any test result.
std::string CheckVerdict(const RadianceCheckState& state) {
    if (state.installation.binFolder.empty())
        return "✗  Radiance não encontrado - reinstale o Solvane.";
    if (!state.installation.complete)
        return "✗  Instalação incompleta - faltam programas do Radiance.";
    if (state.testRun && state.result.passed)
        return "✓  Radiance instalado corretamente e calculando.";
    if (state.testRun && state.result.calculated)
        return "⚠  O Radiance calcula, mas o resultado do teste não confere.";
    return "✗  Os programas existem, mas o Radiance não conseguiu calcular.";
}

// Uses three decimals with FormatFixed for the log, where the dialog's TestText uses comma
// decimals.
std::string TestReportLine(const Simulation::SelfTestResult& result) {
    std::string line = std::string("Teste do Radiance: ") + (result.passed ? "OK" : "FALHOU") + " - ";
    if (result.calculated)
        return line + FormatFixed(result.computedLux, 3) + " lx calculados, " + FormatFixed(result.exactLux, 3) +
               " lx exatos";
    return line + result.errorText;
}

// With an incomplete installation only the flag is cleared; the previous result is left in the
// state. When no working folder is available, the result is reset and carries that error. In both
// of those two cases the test still counts as run and is logged.
void RunRadianceTest(RadianceCheckState& state) {
    if (!state.installation.complete) {
        state.testRun = false;
        return;
    }
    std::filesystem::path workFolder;
    std::string error;
    if (Simulation::SelfTestWorkFolder(workFolder, error)) {
        state.result = Simulation::RadianceSelfTest(state.installation.binFolder, state.installation.libFolder,
                                                    workFolder, state.testTimeLimit);
    } else {
        state.result = {};
        state.result.errorText = error;
    }
    state.testRun = true;
    Log::Report(TestReportLine(state.result));
}

namespace {

// The dialog observes its own panel and buttons, and it keeps all shown facts in `state` so that
// ShowRadianceCheck can return them after closing.
class RadianceCheckDialog : public DG::ModalDialog,
                            public DG::PanelObserver,
                            public DG::ButtonItemObserver,
                            public DG::CompoundItemObserver {
public:
    explicit RadianceCheckDialog(std::chrono::milliseconds testTimeLimit)
        : DG::ModalDialog(HostGetOwnResourceModule(), RadianceCheckResourceId), verdict(*this, 2),
          installationText(*this, 3), programsText(*this, 5), testText(*this, 7), retestButton(*this, 8),
          openFolderButton(*this, 9), closeButton(*this, 10) {
        // Paired with UnbindDialog in the destructor.
        Commands::ObserveDialog(*this);
        state.testTimeLimit = testTimeLimit;
        state.addOnFolder = Archicad::GetAddOnFolder();
        // The search and the test calculation run here, before Invoke shows the dialog. Opening
        // therefore waits for up to the test's time limit.
        state.installation = Radiance::FindInstallation(state.addOnFolder);
        FillInstallation();
        Test();
    }
    ~RadianceCheckDialog() override { Commands::UnbindDialog(*this); }

    const RadianceCheckState& State() const { return state; }

    void PanelOpened(const DG::PanelOpenEvent&) override { SetTitle("Solvane: instalação do Radiance"); }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        // Retest searches again before testing, so a change to the installation made while the
        // dialog is open is picked up.
        if (event.source == &retestButton) {
            state.installation = Radiance::FindInstallation(state.addOnFolder);
            FillInstallation();
            Test();
        } else if (event.source == &openFolderButton) {
            // Opens the bin folder when one was found, and the add-on folder otherwise.
            const auto& folder =
                state.installation.binFolder.empty() ? state.addOnFolder : state.installation.binFolder;
            HostOpenFolderForUser(folder);
        } else if (event.source == &closeButton) {
            PostCloseRequest(Accept);
        }
    }

private:
    void FillInstallation() {
        installationText.SetText(GS::UniString(InstallationText(state.installation), GS::CC_UTF8));
        programsText.SetText(GS::UniString(ProgramsText(state.installation), GS::CC_UTF8));
        // Retest is enabled only for a complete installation. Open-folder is enabled when either
        // folder is known, matching the fallback in ButtonClicked.
        retestButton.SetStatus(state.installation.complete);
        openFolderButton.SetStatus(!state.installation.binFolder.empty() || !state.addOnFolder.empty());
    }
    // The test text and the verdict are refreshed together because both depend on the new result.
    void Test() {
        RunRadianceTest(state);
        testText.SetText(GS::UniString(TestText(state), GS::CC_UTF8));
        verdict.SetText(GS::UniString(CheckVerdict(state), GS::CC_UTF8));
    }

    // `state` is declared before the dialog items, so it is constructed first and is ready when
    // the constructor body fills the items.
    RadianceCheckState state;
    DG::LeftText verdict;
    DG::LeftText installationText;
    DG::LeftText programsText;
    DG::LeftText testText;
    DG::Button retestButton;
    DG::Button openFolderButton;
    DG::Button closeButton;
};

} // namespace

// Invoke blocks until the dialog closes; the state is then copied out before the dialog is
// destroyed.
RadianceCheckState ShowRadianceCheck(std::chrono::milliseconds testTimeLimit) {
    RadianceCheckDialog dialog(testTimeLimit);
    dialog.Invoke();
    return dialog.State();
}

// The menu's form, which takes the default test time limit.
void ReportRadianceInstallation() {
    ReportRadianceInstallation(Simulation::kSelfTestTimeLimit);
}

// The report lines come from a search made here, and the dialog searches again on its own. Only a
// test that ran but could not calculate raises an alert. A missing program or a failed comparison
// is left to the dialog's verdict.
void ReportRadianceInstallation(std::chrono::milliseconds testTimeLimit) {
    const std::filesystem::path addOnFolder = Archicad::GetAddOnFolder();
    const Radiance::Installation installation = Radiance::FindInstallation(addOnFolder);
    for (const auto& line : InstallationReportLines(addOnFolder, installation))
        Log::Report(line);
    // A missing program or a result that does not agree is the check's answer; a test that could not run at all (its
    // working folder cannot be written, say) leaves the question open, so the check itself failed.
    const RadianceCheckState checked = ShowRadianceCheck(testTimeLimit);
    if (checked.testRun && !checked.result.calculated)
        Log::ReportAlert("Verificacao do Radiance incompleta: o calculo de teste nao pode ser executado (" +
                         checked.result.errorText + ").");
}

} // namespace Kandelor::Diagnostics
