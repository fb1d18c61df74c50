// The Radiance check: report lines, the dialog's verdict, programs and test texts, for the installation of the
// set-up (a real test calculation), an empty folder, an incomplete one and one whose calculation never ends.

#include "Diagnostics/RadianceCheck.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "Support/EnvironmentGuard.hpp"
#include "Support/HolderPipe.hpp"
#include "Support/TempEnv.hpp"
#include "dg/ScriptedUser.hpp"
#include "project/Project.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace Diagnostics = Kandelor::Diagnostics;
namespace Fixture = Host::Fixture;

namespace {

std::filesystem::path SetUpRadiance() {
    if (const char* own = std::getenv("RADIANCE"); own && own[0] != '\0')
        return own;
    return SOLVANE_SOURCE_DIR "/.venv/radiance";
}

std::vector<std::string> ReportTexts() {
    std::vector<std::string> texts;
    for (const auto& line : Fixture::ReportLines()) // each shown as "Solvane: " + text
        texts.push_back(line.text.rfind("Solvane: ", 0) == 0 ? line.text.substr(9) : line.text);
    return texts;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class RadianceCheck : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        radiance = std::filesystem::canonical(SetUpRadiance());
        environment.Set("PATH", "/nonexistent-solvane-path");
    }
    const Host::DialogRecord& CheckDialog() {
        const auto& shown = Fixture::User().dialogsShown;
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.back().dialog, 32760);
        return shown.back();
    }
    TestSupport::TempEnv temp;
    TestSupport::EnvironmentGuard environment;
    std::filesystem::path radiance;
};

TEST_F(RadianceCheck, InstallationOfTheSetUpCalculatesAndPasses) {
    environment.Set("RADIANCE", radiance.c_str());
    std::string error;
    ASSERT_TRUE(
        Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32760, "actions": [{"press": 9}, {"press": 10}]}]})", error))
        << error;
    Diagnostics::ReportRadianceInstallation();

    const auto lines = ReportTexts();
    EXPECT_EQ(lines.front(), "=== Instalacao do Radiance ===");
    EXPECT_TRUE(HasLine(lines, "Origem: instalacao separada no sistema"));
    EXPECT_TRUE(HasLine(lines, "Pasta bin: " + (radiance / "bin").string()));
    EXPECT_TRUE(HasLine(lines, "Pasta lib (RAYPATH): " + (radiance / "lib").string()));
    EXPECT_TRUE(HasLineStarting(lines, "rtrace -version: RADIANCE"));
    EXPECT_TRUE(HasLine(lines, "Todas as ferramentas necessarias foram encontradas."));
    EXPECT_TRUE(HasLineStarting(lines, "Teste do Radiance: OK - ")) << lines.back();

    const auto& dialog = CheckDialog();
    EXPECT_EQ(dialog.title, "Solvane: instalação do Radiance");
    EXPECT_EQ(dialog.items[1].text, "✓  Radiance instalado corretamente e calculando.");
    EXPECT_EQ(dialog.items[4].text, "✓  ies2rad - converte a fotometria IES\n✓  xform - posiciona cada luminária\n"
                                    "✓  oconv - monta a cena\n✓  rtrace - calcula a iluminância");
    EXPECT_EQ(dialog.items[6].text.rfind("Fonte de 1000 lm a 3 m, ponto logo abaixo:\n  calculado ", 0), 0u)
        << dialog.items[6].text;
    EXPECT_NE(dialog.items[6].text.find("(aceito até 2 %)"), std::string::npos);
    EXPECT_TRUE(dialog.items[7].enabled);
    const auto& opened = Host::TheSession().openedFolders;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], radiance / "bin");
}

TEST_F(RadianceCheck, NothingFoundListsTheSearchedFoldersAndRunsNoTest) {
    const auto empty = temp.root / "vazio";
    std::filesystem::create_directories(empty);
    environment.Set("RADIANCE", empty.c_str());
    Diagnostics::ReportRadianceInstallation();

    const auto lines = ReportTexts();
    EXPECT_TRUE(HasLine(lines, "Radiance NAO encontrado. Pastas procuradas:"));
    EXPECT_TRUE(HasLine(lines, "  " + (empty / "bin").string()));
    EXPECT_TRUE(HasLine(lines, "  /nonexistent-solvane-path"));
    EXPECT_TRUE(HasLineStarting(lines, "A copia embutida deveria estar na pasta \"Solvane Radiance\""));
    EXPECT_FALSE(HasLineStarting(lines, "Teste do Radiance"));

    const auto& dialog = CheckDialog();
    EXPECT_EQ(dialog.items[1].text, "✗  Radiance não encontrado - reinstale o Solvane.");
    EXPECT_EQ(dialog.items[2].text.rfind("Pastas procuradas:\n  ", 0), 0u);
    EXPECT_EQ(dialog.items[6].text, "Não executado: falta(m) programa(s) do Radiance.");
    EXPECT_NE(dialog.items[4].text.find("✗  rtrace - calcula a iluminância  (FALTANDO)"), std::string::npos);
    EXPECT_FALSE(dialog.items[7].enabled); // "Testar de novo"
}

TEST_F(RadianceCheck, IncompleteInstallationNamesTheMissingProgram) {
    const auto bin = temp.root / "parcial" / "bin";
    std::filesystem::create_directories(bin);
    for (const char* program : {"ies2rad", "xform", "rtrace"})
        std::filesystem::copy_file(radiance / "bin" / program, bin / program);
    environment.Set("RADIANCE", (temp.root / "parcial").c_str());
    Diagnostics::ReportRadianceInstallation();

    const auto lines = ReportTexts();
    EXPECT_TRUE(HasLine(lines, "FALTANDO: oconv"));
    EXPECT_TRUE(HasLine(lines, "Pasta lib (RAYPATH): NAO encontrada"));
    EXPECT_FALSE(HasLineStarting(lines, "Teste do Radiance"));
    const auto& dialog = CheckDialog();
    EXPECT_EQ(dialog.items[1].text, "✗  Instalação incompleta - faltam programas do Radiance.");
    EXPECT_NE(dialog.items[4].text.find("✗  oconv - monta a cena  (FALTANDO)"), std::string::npos);
    EXPECT_NE(dialog.items[2].text.find("Biblioteca: não encontrada"), std::string::npos);
}

// A time limit as the check writes it: "1,5 s", "3 s".
std::string LimitText(std::chrono::milliseconds limit) {
    const auto tenths = limit.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "," + std::to_string(tenths % 10) : "") + " s";
}

// An rtrace that answers its version but never ends a calculation: the check does not wait for it. The test
// calculation stops at its time limit (shortened here), the programs are ended, and the check fails with one alert;
// no process of the calculation is left. The limit counts the whole calculation: a round whose limit came before the
// machine reached rtrace must end the same way, and the next round doubles the limit, until rtrace is what it ends.
TEST_F(RadianceCheck, ATestCalculationThatNeverEndsFailsAtItsTimeLimitAndLeavesNoProgram) {
    const auto fake = temp.root / "travado";
    std::filesystem::create_directories(fake / "bin");
    std::filesystem::create_directory_symlink(radiance / "lib", fake / "lib");
    // Every program of the calculation, and whatever it starts, holds the pipe while it runs; rtrace marks it. PATH
    // leads nowhere here, so rtrace names the program it starts in full.
    TestSupport::HolderPipe pipe(temp.root / "programas");
    const auto script = [&](const std::string& program, const std::string& body) {
        const auto path = fake / "bin" / program;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    for (const char* program : {"ies2rad", "xform", "oconv"})
        script(program, pipe.Hold("") + "\nexec '" + (radiance / "bin" / program).string() + "' \"$@\"");
    script("rtrace", "case \"$1\" in -version) exec '" + (radiance / "bin" / "rtrace").string() +
                         "' -version;; esac\n" + pipe.Hold("r") + "\n/bin/sleep infinity &\nwait");
    environment.Set("RADIANCE", fake.c_str());

    for (std::chrono::milliseconds limit{1500};; limit *= 2) {
        Fixture::ResetHost();
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32760, "actions": [{"press": 10}]}]})", error))
            << error;
        const auto start = std::chrono::steady_clock::now();
        Diagnostics::ReportRadianceInstallation(limit);
        EXPECT_GE(std::chrono::steady_clock::now() - start, limit);

        const std::string ended =
            "o Radiance não terminou o cálculo em " + LimitText(limit) + "; os programas foram encerrados";
        std::vector<std::string> alerts;
        for (const auto& line : Fixture::ReportLines())
            if (line.alert)
                alerts.push_back(line.text);
        EXPECT_EQ(alerts, std::vector<std::string>{"Solvane: Verificacao do Radiance incompleta: o calculo de teste "
                                                   "nao pode ser executado (" +
                                                   ended + ")."});
        EXPECT_TRUE(HasLine(ReportTexts(), "Teste do Radiance: FALHOU - " + ended));
        const auto& dialog = CheckDialog();
        EXPECT_EQ(dialog.items[1].text, "✗  Os programas existem, mas o Radiance não conseguiu calcular.");
        EXPECT_EQ(dialog.items[6].text, "O Radiance não conseguiu calcular:\n" + ended);
        // Neither a program of the calculation nor anything it started (rtrace's own process group) is left: one
        // left would hold the pipe, and the test, for good.
        pipe.WaitReleased();
        if (pipe.Marks().find('r') != std::string::npos || HasFailure())
            break;
    }
    EXPECT_NE(pipe.Marks().find('r'), std::string::npos) << "rtrace never started";
}

TEST(RadianceCheckTexts, VerdictAndTestTextForEachOutcome) {
    Diagnostics::RadianceCheckState state;
    state.installation.binFolder = "/opt/radiance/bin";
    state.installation.complete = true;
    state.testRun = true;

    state.result = {true, false, 9.0246, 8.99418, 0.025, 1.26, ""};
    EXPECT_EQ(Diagnostics::CheckVerdict(state), "⚠  O Radiance calcula, mas o resultado do teste não confere.");
    EXPECT_EQ(Diagnostics::TestText(state), "Fonte de 1000 lm a 3 m, ponto logo abaixo:\n  calculado 9,02 lx,  exato "
                                            "8,99 lx\n  maior diferença 2,50 % (aceito até 2 %),  1,3 s");
    EXPECT_EQ(Diagnostics::TestReportLine(state.result),
              "Teste do Radiance: FALHOU - 9.025 lx calculados, 8.994 lx exatos");

    state.result = {false, false, 0, 0, 0, 0.1, "o rtrace terminou com o código 1"};
    EXPECT_EQ(Diagnostics::CheckVerdict(state), "✗  Os programas existem, mas o Radiance não conseguiu calcular.");
    EXPECT_EQ(Diagnostics::TestText(state), "O Radiance não conseguiu calcular:\no rtrace terminou com o código 1");
    EXPECT_EQ(Diagnostics::TestReportLine(state.result),
              "Teste do Radiance: FALHOU - o rtrace terminou com o código 1");

    Diagnostics::RadianceCheckState noFolder;
    const auto lines = Diagnostics::InstallationReportLines({}, noFolder.installation);
    EXPECT_EQ(lines[1], "Aviso: nao foi possivel descobrir a pasta do add-on; a copia embutida nao foi procurada.");
}

} // namespace
