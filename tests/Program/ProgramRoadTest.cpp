// The program as a user drives it with nothing but its command line and an answers file: how each command ended,
// the project held for the run, save-as with its embedded library, the commands and dialogs it lists, and the road
// from a catalog folder and a model file to a calculated plan.

#include "Support/ProgramFixture.hpp"
#include "api/ElementFields.hpp"
#include "api/GSUniString.hpp"
#include "api/Memory.hpp"
#include "library/ParameterSection.hpp"
#include "library/PartFile.hpp"
#include "project/Json.hpp"
#include "project/ProjectFile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

const std::string Program = SOLVANE_BINARY_DIR "/solvane";
const fs::path Samples = SOLVANE_SOURCE_DIR "/samples";
// Two of the calculable sample's downlights: one in the office (SV-DL-25), one in the meeting room (SV-DL-20).
const std::string OfficeLamp = "B5AF2235-183F-4797-9AEB-8BD5C583AC60";

class ProgramRoadTest : public TestSupport::ProgramFixture {
protected:
    fs::path Answers(const std::string& name, const std::string& json) {
        const fs::path file = temp.root / name;
        std::ofstream(file) << json;
        return file;
    }
    static Host::Value Parse(const fs::path& file) {
        Host::Value v;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(file), v, error)) << error;
        return v;
    }
    static std::size_t CountOf(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_F(ProgramRoadTest, HelpAndCommandsListEveryCommandWithItsMenuAndTheExitCodes) {
    const auto help = Run({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    for (const char* code : {"  0        sucesso", "  1        o comando recusou ou falhou", "  2        erro de uso",
                             "  3        o usuário cancelou", "  128 + N"})
        EXPECT_NE(help.out.find(code), std::string::npos) << code << "\n" << help.out;
    const auto commands = Run({"commands"});
    ASSERT_EQ(commands.status, 0) << commands.err;
    EXPECT_NE(help.out.find(commands.out), std::string::npos) << "--help ends with the command list";
    // Every command once, with the menu item that runs it and its name.
    const std::vector<std::string> rows = {
        "32520  32531:1   Catalogo online de luminarias...",
        "32519  32531:2   Exportar luminarias selecionadas para o catalogo...",
        "32504  32530:1   Importar luminaria (SketchUp + IES)...",
        "32503  32530:2   ",
        "32513  32530:3   ",
        "32514  32530:4   ",
        "32521  32532:1   Distribuir luminarias na Zona...",
        "32505  32533:1   Calcular iluminacao (Zonas selecionadas ou do pavimento)",
        "32507  32533:2   ",
        "32509  32533:3   ",
        "32511  32533:4   Inserir observador UGR (posicao de trabalho)",
        "32508  32533:5   ",
        "32516  32536:1   ",
        "32517  32536:2   ",
        "32515  32536:3   ",
        "32512  32534:1   Quadro de luminarias (Folha de Trabalho)",
        "32510  32534:2   ",
        "32518  32534:3   ",
        "32523  32535:1   ",
        "32500  32535:2   ",
        "32501  32535:3   ",
        "32502  32535:4   ",
        "32506  32535:5   ",
    };
    for (const std::string& row : rows)
        EXPECT_EQ(CountOf(commands.out, "  " + row), 1u) << row << "\n" << commands.out;
    EXPECT_EQ(CountOf(commands.out, "\n  325"), rows.size()) << commands.out;
    EXPECT_EQ(commands.out.find("^E3"), std::string::npos) << "shortcut marks are not names";
}

TEST_F(ProgramRoadTest, DialogsListsTheDialogsAndOneDialogsItems) {
    const auto all = Run({"dialogs"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("  32620  diálogo  Solvane: calcular iluminacao"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("  32710  paleta   Catalogo online de luminarias"), std::string::npos) << all.out;
    const auto one = Run({"dialogs", "32620"});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* line :
         {"Botão padrão: 34; botão cancelar: 35", "    7  lengthEdit   [Altura do plano de trabalho:]  faixa 0 a 100",
          "   23  lengthEdit   [Espacamento:]  faixa 0.05 a 100", "   34  button       \"Calcular\"  (botão padrão)",
          "   35  button       \"Cancelar\"  (cancelar)", "   17  checkBox     \"Calcular ofuscamento UGR"})
        EXPECT_NE(one.out.find(line), std::string::npos) << line << "\n" << one.out;
    EXPECT_EQ(one.out.find("10202"), std::string::npos) << "the header picture is no item to answer";
    // What an answers file needs beyond the items: the rows of each pop-up, the items a check box shows, and the
    // dialog a button opens (answered in its own entry).
    for (const char* line :
         {"   27  popUp        [Paleta:]  - Escala de cores das faixas.\n"
          "         \"select\": 1  \"Espectro (azul a vermelho)\"\n"
          "         \"select\": 2  \"Calor (violeta a amarelo)\"\n"
          "         \"select\": 3  \"Tons de cinza\"\n",
          "   33  button       \"Motor de simulacao...\"  abre o diálogo 32650 (solvane dialogs 32650)"})
        EXPECT_NE(one.out.find(line), std::string::npos) << line << "\n" << one.out;
    const auto engine = Run({"dialogs", "32650"});
    ASSERT_EQ(engine.status, 0) << engine.err;
    for (const char* line :
         {"Aberto pelo botão 33 do diálogo 32620 (roteiro próprio em \"dialogs\", usado quando ele abre).\n",
          "    4  popUp        [Perfil de cálculo:]  - Perfil pronto: estudo rapido, projeto ou apresentacao.\n"
          "         \"select\": 1  \"Estudo rápido\"\n"
          "         \"select\": 2  \"Projeto\"\n"
          "         \"select\": 3  \"Apresentação / final\"\n"
          "         \"select\": 4  \"Personalizado\"\n",
          "    7  checkBox     \"Mostrar parâmetros avançados\"  - ",
          "    9  realEdit     [Reflexões da luz:]  faixa 0 a 8  (só aparece com o item 7 marcado)",
          "   27  realEdit     [Processos em paralelo:]  faixa 0 a 64  (só aparece com o item 7 marcado)"})
        EXPECT_NE(engine.out.find(line), std::string::npos) << line << "\n" << engine.out;
    EXPECT_EQ(CountOf(engine.out, "(só aparece com o item 7 marcado)"), 22u) << engine.out;
    EXPECT_EQ(CountOf(engine.out, "\"select\": "), 4u) << engine.out;
    // The listing is what the command does: opened from the calculation dialog, filled and shown as it says.
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const auto run = Run({"run", project.string(), "--command", "32505", "--answers",
                          Answers("aninhado.json", R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 33},
                              {"item": 27, "select": 3}, {"press": 35}]},
                              {"dialog": 32650, "actions": [{"item": 7, "check": true}, {"item": 12, "value": 512},
                              {"item": 7, "check": false}, {"item": 4, "select": 1}, {"press": 32}]}]})")
                              .string()});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err.find("aviso"), std::string::npos) << run.err;
    const auto unknown = Run({"dialogs", "12345"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("não há diálogo 12345"), std::string::npos) << unknown.err;
    EXPECT_EQ(Run({"dialogs", "x"}).status, 2);
}

// An answer the dialog cannot take stops the command before it calculates: one line naming the answer and why, the
// usage status, and the project and the stored settings as they were.
TEST_F(ProgramRoadTest, AnAnswerThatCannotBeCarriedOutStopsTheCommandAndChangesNothing) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const fs::path settings = temp.root / "config" / "preferencias-Solvane.bin";
    const auto stored = [&settings] { return fs::exists(settings) ? TestSupport::ReadFile(settings) : "(nada)"; };
    const struct {
        const char* what;
        const char* answers;
        const char* line;
    } cases[] = {
        {"a row the pop-up does not have",
         R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 33}]},
             {"dialog": 32650, "actions": [{"item": 4, "select": 9}]}]})",
         "dialogs[1].actions[0] {\"item\":4,\"select\":9}: o item 4 do diálogo 32650 (popUp) tem as linhas 1 a 4 "
         "(veja solvane dialogs 32650)"},
        {"an item hidden until another is ticked",
         R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 33}]},
             {"dialog": 32650, "actions": [{"item": 12, "value": 512}, {"press": 31}]}]})",
         "dialogs[1].actions[0] {\"item\":12,\"value\":512}: o item 12 do diálogo 32650 está oculto (aparece ao "
         "marcar o item 7) (veja solvane dialogs 32650)"},
        {"an item this command hides", R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 15, "check": true}]}]})",
         "dialogs[0].actions[0] {\"check\":true,\"item\":15}: o item 15 do diálogo 32620 está oculto (veja solvane "
         "dialogs 32620)"},
        {"an item the dialog does not have",
         R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 40, "check": true}]}]})",
         "dialogs[0].actions[0] {\"check\":true,\"item\":40}: o diálogo 32620 não tem o item 40 (tem os itens 1 a "
         "36) (veja solvane dialogs 32620)"},
        {"after a nested dialog stored its settings",
         R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 33}, {"item": 7, "check": true}]},
             {"dialog": 32650, "actions": [{"item": 4, "select": 1}, {"press": 31}]}]})",
         "dialogs[0].actions[1] {\"check\":true,\"item\":7}: o item 7 do diálogo 32620 é lengthEdit, e \"check\" "
         "vale para checkBox (veja solvane dialogs 32620)"},
    };
    const std::string before = TestSupport::ReadFile(project);
    const std::string libraryBefore = TestSupport::ReadFile(Library(project) / "SV-DL-25.gsm");
    const std::string settingsBefore = stored();
    for (const auto& c : cases) {
        const auto r = Run({"run", project.string(), "--command", "32505", "--answers",
                            Answers("respostas.json", c.answers).string()});
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "solvane: resposta inutilizável em " + std::string(c.line) +
                             "; o comando parou e o projeto não foi gravado\n")
            << c.what;
        EXPECT_EQ(r.out.find("calculo:"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(TestSupport::ReadFile(project), before) << c.what;
        EXPECT_EQ(stored(), settingsBefore) << c.what;
    }
    EXPECT_EQ(TestSupport::ReadFile(Library(project) / "SV-DL-25.gsm"), libraryBefore);
}

// Every way a command can end without doing its work ends with a status that says so, its line on standard error,
// and the project file (and its library) as it was.
TEST_F(ProgramRoadTest, RefusedFailedAndCancelledCommandsSayHowTheyEndedAndLeaveTheProject) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    fs::copy_file(Samples / "projeto-exemplo.json", temp.root / "p" / "sem-luminarias.json");
    const fs::path empty = temp.root / "p" / "sem-luminarias.json";
    // An add-on without "Solvane Radiance" beside it, in a shell without RADIANCE.
    fs::create_directories(temp.root / "sozinho");
    fs::create_symlink(SOLVANE_BINARY_DIR "/Solvane.so", temp.root / "sozinho" / "Solvane.so");
    // Another run's calculation holds the working folder.
    const fs::path work = temp.PrivateFolder() / "Solvane" / "calculo";
    fs::create_directories(work);
    fs::permissions(temp.PrivateFolder(), fs::perms::owner_all);
    fs::permissions(temp.PrivateFolder() / "Solvane", fs::perms::owner_all);
    fs::permissions(work, fs::perms::owner_all);
    const int held = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    const auto cancelCalculation =
        Answers("cancelar.json", R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 35}]}]})");
    const auto noFolder = Answers("sem-pasta.json", R"({"folders": [null]})");
    const auto noFile = Answers("sem-arquivo.json", R"({"files": [null]})");
    const auto click = Answers("clique.json", R"({"place": [{"x": 1.25, "y": -2}]})");
    struct Case {
        const char* what;
        fs::path file;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* says;
        bool lockWork = false;
    };
    const std::vector<Case> cases = {
        {"no luminaires", empty, {"--command", "32505"}, {}, 1, "Nenhuma luminaria Solvane ligada"},
        {"no selection", project, {"--command", "32500"}, {}, 1, "Selecione uma ou mais luminarias"},
        {"Radiance not found",
         project,
         {"--command", "32505"},
         {"SOLVANE_ADDON=" + (temp.root / "sozinho" / "Solvane.so").string(), "RADIANCE=", "PATH=/usr/bin:/bin"},
         1,
         "Radiance nao encontrado"},
        {"working folder locked", project, {"--command", "32505"}, {}, 1, "outro calculo esta em andamento", true},
        {"calculation dialog cancelled",
         project,
         {"--command", "32505", "--answers", cancelCalculation.string()},
         {},
         3,
         "cancelado pelo usuário (diálogo 32620"},
        {"catalog folder not chosen",
         project,
         {"--command", "32519", "--select", OfficeLamp, "--answers", noFolder.string()},
         {},
         3,
         "cancelado pelo usuário (escolha de pasta"},
        {"click without an armed tool",
         project,
         {"--command", "32523", "--answers", click.string()},
         {},
         1,
         "clique na planta em (1,250; -2,000) recusado: nenhuma ferramenta Objeto ou Iluminação está armada com uma "
         "peça"},
        {"model file not chosen",
         project,
         {"--command", "32504", "--answers", noFile.string()},
         {},
         3,
         "cancelado pelo usuário (escolha de arquivo"},
    };
    const std::string libraryBefore = TestSupport::ReadFile(Library(project) / "SV-DL-25.gsm");
    for (const Case& c : cases) {
        const std::string before = TestSupport::ReadFile(c.file);
        if (c.lockWork) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        std::vector<std::string> args = {"run", c.file.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Run(args, c.env);
        if (c.lockWork)
            ::flock(held, LOCK_UN);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(TestSupport::ReadFile(c.file), before) << c.what;
    }
    ::close(held);
    EXPECT_EQ(TestSupport::ReadFile(Library(project) / "SV-DL-25.gsm"), libraryBefore);
}

// Another run holds the project: this one stops before touching it, and says why.
TEST_F(ProgramRoadTest, ASecondRunOnTheSameProjectStopsAtOnce) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    const int other = ::open(project.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const auto r = Run({"run", project.string(), "--command", "32512"});
    ::close(other);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("está aberto por outra execução do solvane"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "the add-on did not even start";
    EXPECT_EQ(TestSupport::ReadFile(project), before);
    // Once the other run ended, the same command runs and saves.
    const auto again = Run({"run", project.string(), "--command", "32512"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(TestSupport::ReadFile(project), before);
}

// Another program rewrote the project while the calculation ran: the run does not save over it.
TEST_F(ProgramRoadTest, AProjectChangedOnDiskDuringTheRunIsNotOverwritten) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const std::vector<std::string> env = {"TMPDIR=" + temp.root.string(),
                                          "XDG_RUNTIME_DIR=", "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(),
                                          "SOLVANE_DATA_DIR=" + (temp.root / "data").string()};
    const auto draft =
        Answers("motor.json", R"({"dialogs": [{"dialog": 32650, "actions": [{"item": 4, "select": 1}]}]})");
    ASSERT_EQ(Run({"run", project.string(), "--command", "32508", "--answers", draft.string()}).status, 0);
    // The run is held once it has read the project; the file changes meanwhile.
    std::vector<std::string> held = env;
    held.push_back("SOLVANE_TEST_STEP=project-read:stop");
    const pid_t pid = TestSupport::StartProgram({Program, "run", project.string(), "--command", "32505"},
                                                temp.root / "calculo", held);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(TestSupport::WaitUntilStopped(pid));
    const std::string edited = TestSupport::ReadFile(project) + "\n";
    std::ofstream(project, std::ios::binary | std::ios::trunc) << edited;
    ::kill(pid, SIGCONT);
    const auto r = TestSupport::WaitProgram(pid, temp.root / "calculo");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("mudou no disco depois de lido"), std::string::npos) << r.err;
    EXPECT_EQ(TestSupport::ReadFile(project), edited);
}

// A file-size limit reached while saving is a save that failed, said in a line; the old file stays whole.
TEST_F(ProgramRoadTest, AFileSizeLimitIsAFailedSaveWithItsLine) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const pid_t pid = TestSupport::StartProgram(
        {Program, "run", project.string(), "--command", "32512"}, temp.root / "limitado",
        {"TMPDIR=" + temp.root.string(), "XDG_RUNTIME_DIR=", "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(),
         "SOLVANE_DATA_DIR=" + (temp.root / "data").string()});
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_GT(pid, 0);
    const auto r = TestSupport::WaitProgram(pid, temp.root / "limitado");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("não foi possível gravar o projeto"), std::string::npos) << r.err;
    EXPECT_EQ(TestSupport::ReadFile(project), before);
}

// A refused --save-as leaves the target and its library as they were: the library goes only with a project written.
TEST_F(ProgramRoadTest, ARefusedSaveAsTouchesNeitherTheTargetNorItsLibrary) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    // B: a read-only project with a library of its own holding a part of the same name.
    const fs::path b = temp.root / "b" / "B.json";
    fs::create_directories(Library(b));
    std::ofstream(b) << "{}";
    std::ofstream(Library(b) / "SV-DL-25.gsm") << "a peca do B";
    fs::permissions(b, fs::perms::owner_read);
    // A folder where the project file should be.
    const fs::path folder = temp.root / "c" / "pasta.json";
    fs::create_directories(folder);
    for (const fs::path& target : {b, folder}) {
        const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
        EXPECT_EQ(r.status, 1) << target << "\n" << r.err;
        EXPECT_NE(r.err.find("não foi possível gravar o projeto"), std::string::npos) << r.err;
    }
    EXPECT_EQ(TestSupport::ReadFile(b), "{}");
    EXPECT_EQ(TestSupport::ReadFile(Library(b) / "SV-DL-25.gsm"), "a peca do B");
    EXPECT_FALSE(fs::exists(Library(folder))) << "no library folder for a project that was not written";
}

// --save-as holds its target as the project is held: a target another run has open is refused before the add-on
// starts, and a symbolic link is never written through, whether it leads to a file or nowhere.
TEST_F(ProgramRoadTest, SaveAsRefusesATargetAnotherRunHoldsAndALink) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    const std::string projectBefore = TestSupport::ReadFile(project);
    const fs::path held = CopyCalculable(temp.root / "b" / "B.json");
    const std::string heldBefore = TestSupport::ReadFile(held);
    const int other = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const auto refused = Run({"run", project.string(), "--command", "32512", "--save-as", held.string()});
    ::close(other);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("de --save-as está aberto por outra execução do solvane"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "") << "the add-on did not even start";
    EXPECT_TRUE(TestSupport::ReadFile(held) == heldBefore) << "the held target is left as it was";

    const fs::path elsewhere = temp.root / "c" / "outro.json";
    fs::create_directories(elsewhere.parent_path());
    std::ofstream(elsewhere) << "{}";
    const fs::path link = temp.root / "b" / "ligacao.json";
    const fs::path dangling = temp.root / "b" / "solta.json";
    fs::create_symlink(elsewhere, link);
    fs::create_symlink(temp.root / "c" / "nao-existe.json", dangling);
    for (const fs::path& target : {link, dangling}) {
        const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
        EXPECT_EQ(r.status, 1) << target << "\n" << r.err;
        EXPECT_NE(r.err.find("é uma ligação simbólica"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << target;
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_FALSE(fs::exists(Library(target))) << target;
    }
    EXPECT_EQ(TestSupport::ReadFile(elsewhere), "{}");
    EXPECT_FALSE(fs::exists(temp.root / "c" / "nao-existe.json"));
    EXPECT_FALSE(fs::exists(Library(elsewhere)));
    EXPECT_TRUE(TestSupport::ReadFile(project) == projectBefore);

    // Once the other run has ended, the same save goes through.
    const auto saved = Run({"run", project.string(), "--command", "32512", "--save-as", held.string()});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_FALSE(TestSupport::ReadFile(held) == heldBefore);
}

// Settings that cannot be stored do not undo a calculation: the project is saved with its results, the status is
// 0, and a warning says what was not stored.
TEST_F(ProgramRoadTest, ACalculationWhoseSettingsCannotBeStoredSucceedsWithAWarning) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const auto draft =
        Answers("motor.json", R"({"dialogs": [{"dialog": 32650, "actions": [{"item": 4, "select": 1}]}]})");
    ASSERT_EQ(Run({"run", project.string(), "--command", "32508", "--answers", draft.string()}).status, 0);
    // A settings file closed to writing refuses the write even for the superuser, as a read-only folder does.
    const fs::path settings = temp.root / "config" / "preferencias-Solvane.bin";
    const std::string settingsBefore = TestSupport::ReadFile(settings);
    ASSERT_FALSE(settingsBefore.empty());
    fs::permissions(settings, fs::perms::owner_read);
    const std::size_t elementsBefore = Parse(project)["elements"].Size();

    const auto r = Run({"run", project.string(), "--command", "32505"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountOf(r.err, "solvane: aviso: as preferências não foram gravadas: "), 1u) << r.err;
    EXPECT_NE(r.err.find("somente leitura"), std::string::npos) << r.err;
    EXPECT_EQ(CountOf(r.out, "as preferências não foram gravadas"), 1u) << r.out;
    EXPECT_NE(r.out.find("calculo: 2 zona(s)"), std::string::npos) << r.out;
    EXPECT_GT(Parse(project)["elements"].Size(), elementsBefore) << "the results are drawn into the saved project";
    EXPECT_EQ(TestSupport::ReadFile(settings), settingsBefore);
}

// Names from files reach the terminal as printable text: a Zone name, an IES luminaire name and a part's texts
// holding a title change (OSC), a bell, a screen clear and a C1 control sequence introducer are shown escaped in
// report lines, in dialog texts and by `solvane part`, on both outputs.
TEST_F(ProgramRoadTest, ControlSequencesFromFilesReachTheTerminalEscaped) {
    const std::string hostile = "Sala\x1B]0;tomada\x07\x1B[2J\xC2\x9B"
                                "6n\tfim";
    const std::string shown = "Sala\\x1B]0;tomada\\x07\\x1B[2J\\u009B6n\tfim";
    const auto clean = [](const TestSupport::ProgramResult& r) {
        const std::string all = r.out + r.err;
        return all.find('\x1B') == std::string::npos && all.find('\x07') == std::string::npos &&
               all.find('\x9B') == std::string::npos;
    };

    // A Zone name: the distribution dialog shows it, the report line of the luminaires placed names it.
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    std::string text = TestSupport::ReadFile(project);
    const std::string office = "\"name\": \"Escritório\"";
    ASSERT_NE(text.find(office), std::string::npos);
    text.replace(text.find(office), office.size(),
                 "\"name\": \"Sala\\u001b]0;tomada\\u0007\\u001b[2J\\u009b6n\\tfim\"");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    const auto zone = Run({"run", project.string(), "--command", "32521", "--select",
                           "11E9E47D-70D8-4EB4-9A69-E856679510F5," + OfficeLamp});
    EXPECT_EQ(zone.status, 0) << zone.err;
    EXPECT_NE(zone.out.find("  Zona " + shown + ": 6,00 x 4,00 m"), std::string::npos) << zone.out;
    EXPECT_NE(zone.out.find("na zona " + shown + ", grade"), std::string::npos) << zone.out;
    EXPECT_TRUE(clean(zone)) << zone.out << zone.err;

    // An IES luminaire name in the placement dialog, on a project whose luminaires were not replaced.
    std::string ies = TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies");
    ies.insert(ies.find("TILT="), "[LUMINAIRE] " + hostile + "\r\n");
    const fs::path iesFile = temp.root / "hostil.ies";
    std::ofstream(iesFile, std::ios::binary) << ies;
    const auto answers = Answers("ies.json", R"({"files": [")" + iesFile.string() +
                                                 R"("], "dialogs": [{"dialog": 32600, "actions": [{"press": 36}]}]})");
    const fs::path fresh = CopyCalculable(temp.root / "ies" / "projeto.json");
    const auto dialog =
        Run({"run", fresh.string(), "--command", "32503", "--select", OfficeLamp, "--answers", answers.string()});
    EXPECT_EQ(dialog.status, 3) << dialog.err;
    EXPECT_NE(dialog.out.find(": \"" + shown + "\""), std::string::npos) << dialog.out;
    EXPECT_TRUE(clean(dialog)) << dialog.out << dialog.err;

    // A part's script and text parameter, and a part file's own name in a complaint.
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(GSSize(sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    (*list)[0].typeID = APIParT_CString;
    std::strcpy((*list)[0].name, "kdName");
    const std::u16string value = GS::Utf8ToUtf16(hostile);
    std::copy(value.begin(), value.end(), (*list)[0].value.uStr);
    HostLibrary::PartFile part;
    part.name = u"Hostil";
    part.sections = {
        {HostLibrary::FourCC("2DSC"), 0, "! " + hostile + "\r\nLINE2 0, 0, 1, 1\r\n"},
        {HostLibrary::FourCC("PARD"), 0, HostLibrary::EncodeParameterSection(list, 1, 1, API_LibPartDetails{})}};
    HostDisposeAddPars(&list);
    const fs::path partFile = temp.root / "hostil.gsm";
    std::string error;
    ASSERT_TRUE(HostLibrary::WritePartFile(partFile, part, error)) << error;
    for (const char* view : {"2d", "parameters"}) {
        const auto dump = Run({"part", partFile.string(), view});
        EXPECT_EQ(dump.status, 0) << view << "\n" << dump.err;
        EXPECT_NE(dump.out.find(shown), std::string::npos) << view << "\n" << dump.out;
        EXPECT_TRUE(clean(dump)) << view << "\n" << dump.out;
    }
    // A lone 0x9B, not UTF-8, is the sequence introducer of an 8-bit terminal.
    const fs::path named = temp.root / ("nome" + hostile + "\x9B.gsm");
    std::ofstream(named) << "nao e uma peca";
    const auto complaint = Run({"part", named.string()});
    EXPECT_EQ(complaint.status, 1);
    EXPECT_NE(complaint.err.find("nomeSala\\x1B]0;tomada\\x07\\x1B[2J\\u009B6n\\x09fim\\x9B.gsm"), std::string::npos)
        << complaint.err;
    EXPECT_TRUE(clean(complaint)) << complaint.err;
}

// A project saved under another name and moved with its folder, the original gone, opens with its library whole;
// saving it again and again stores the same library list.
TEST_F(ProgramRoadTest, ASavedAsAndMovedProjectKeepsItsLibraryAndSavesTheSameList) {
    const fs::path project = CopyCalculable(temp.root / "a" / "original.json");
    const fs::path copy = temp.root / "b" / "copia.json";
    fs::create_directories(copy.parent_path());
    const auto saved = Run({"run", project.string(), "--command", "32512", "--save-as", copy.string()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(fs::is_regular_file(Library(copy) / "SV-DL-25.gsm"));
    fs::remove_all(temp.root / "a");
    fs::rename(temp.root / "b", temp.root / "movida");
    const fs::path moved = temp.root / "movida" / "copia.json";

    const auto schedule = Run({"run", moved.string(), "--command", "32512"});
    ASSERT_EQ(schedule.status, 0) << schedule.out << schedule.err;
    EXPECT_EQ((schedule.out + schedule.err).find("nao tem peca de biblioteca carregada"), std::string::npos)
        << schedule.out << schedule.err;
    const Host::Value list = Parse(moved)["areas"]["library"];
    ASSERT_EQ(list["parts"].Size(), 2u) << Host::Json::Write(list);
    for (const Host::Value& part : list["parts"].AsArray())
        EXPECT_TRUE(fs::path(part.AsString()).is_relative()) << part.AsString();
    for (int i = 0; i < 3; ++i) {
        const auto again = Run({"run", moved.string(), "--command", "32512"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Parse(moved)["areas"]["library"], list) << i;
    }
}

// From the program alone: a catalog exported to a local folder, loaded in the palette, a product chosen, inserted
// and placed; a luminaire imported from a model file and placed; a UGR observer placed; the plan calculated and
// drawn.
TEST_F(ProgramRoadTest, CatalogModelAndObserverPlacedCalculatedAndDrawnFromTheProgramAlone) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const auto lamps = [&] {
        std::vector<Host::Value> found;
        const Host::Value saved = Parse(project);
        for (const Host::Value& e : saved["elements"].AsArray())
            if (e["type"].AsInt() == API_LampID || e["type"].AsInt() == API_ObjectID)
                found.push_back(e);
        return found;
    };
    const std::size_t placedBefore = lamps().size();
    // The draft engine profile keeps the calculation short.
    const auto draft =
        Answers("motor.json", R"({"dialogs": [{"dialog": 32650, "actions": [{"item": 4, "select": 1}]}]})");
    ASSERT_EQ(Run({"run", project.string(), "--command", "32508", "--answers", draft.string()}).status, 0);

    // 1. The office's downlight goes to a catalog folder, then comes back through the palette.
    const fs::path catalog = temp.root / "catalogo";
    fs::create_directories(catalog);
    const auto exported = Run({"run", project.string(), "--command", "32519", "--select", OfficeLamp, "--answers",
                               Answers("exportar.json", R"({"folders": [")" + catalog.string() + R"("]})").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_TRUE(fs::is_regular_file(catalog / "catalogo.json")) << exported.out;
    const auto inserted =
        Run({"run", project.string(), "--command", "32520", "--answers",
             Answers("catalogo.json", R"({"palettes": [{"palette": 32710, "actions": [{"item": 3, "text": ")" +
                                          catalog.string() +
                                          R"("}, {"press": 5}, {"item": 11, "select": 1}, {"press": 16}]}],
                                      "place": [{"x": 2.0, "y": 2.0, "angle": 0}]})")
                 .string()});
    ASSERT_EQ(inserted.status, 0) << inserted.out << inserted.err;
    EXPECT_EQ(inserted.err, "") << "every answer used";
    EXPECT_NE(inserted.out.find("Pronto: clique na planta para inserir SV-DL-25"), std::string::npos) << inserted.out;

    // 2. A luminaire from a model file and an IES file.
    const fs::path model = temp.root / "caixa.obj";
    std::ofstream(model) << "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
                            "v -0.1 -0.1 0.05\nv 0.1 -0.1 0.05\nv 0.1 0.1 0.05\nv -0.1 0.1 0.05\n"
                            "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    const auto imported =
        Run({"run", project.string(), "--command", "32504", "--answers",
             Answers("modelo.json",
                     R"({"files": [")" + model.string() +
                         R"(", ")" SOLVANE_TESTDATA_DIR
                         R"(/ies-external/cu-3.ies"], "place": [{"x": 4.0, "y": 2.0, "angle": 90, "level": 2.5}]})")
                 .string()});
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    // The dialogs the import opened were shown as they opened.
    EXPECT_NE(imported.out.find("[diálogo 32610] Otimizar geometria"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("[diálogo 32600] Adicionar fotometria IES"), std::string::npos) << imported.out;

    // 3. A UGR observer at the office's west side, looking east.
    const auto observer =
        Run({"run", project.string(), "--command", "32511", "--answers",
             Answers("observador.json", R"({"place": [{"x": 0.8, "y": 2.0, "angle": 0}]})").string()});
    ASSERT_EQ(observer.status, 0) << observer.err;

    // Each click placed its part where it was asked, through the same tool a user's click takes.
    const auto placed = lamps();
    ASSERT_EQ(placed.size(), placedBefore + 3);
    const Host::Value& fromCatalog = placed[placedBefore];
    const Host::Value& fromModel = placed[placedBefore + 1];
    const Host::Value& person = placed[placedBefore + 2];
    EXPECT_EQ(fromCatalog["type"].AsInt(), API_LampID);
    EXPECT_DOUBLE_EQ(fromCatalog["fields"]["x"].AsNumber(), 2.0);
    EXPECT_DOUBLE_EQ(fromCatalog["fields"]["y"].AsNumber(), 2.0);
    // The catalog's product is the office downlight's own part.
    Host::Value office;
    for (const Host::Value& e : placed)
        if (e["guid"].AsString() == OfficeLamp)
            office = e;
    EXPECT_EQ(fromCatalog["fields"]["libInd"], office["fields"]["libInd"]);
    EXPECT_DOUBLE_EQ(fromModel["fields"]["x"].AsNumber(), 4.0);
    EXPECT_NEAR(fromModel["fields"]["angle"].AsNumber(), M_PI / 2, 1e-12);
    EXPECT_DOUBLE_EQ(fromModel["fields"]["level"].AsNumber(), 2.5);
    EXPECT_NE(fromModel["fields"]["libInd"], office["fields"]["libInd"]);
    EXPECT_EQ(person["type"].AsInt(), API_ObjectID);
    EXPECT_DOUBLE_EQ(person["fields"]["x"].AsNumber(), 0.8);

    // 4. The calculation takes every placed luminaire and the observer.
    const auto calculated =
        Run({"run", project.string(), "--command", "32505", "--answers",
             Answers("calculo.json", R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 14, "check": false}]}]})")
                 .string()});
    ASSERT_EQ(calculated.status, 0) << calculated.out << calculated.err;
    EXPECT_NE(calculated.out.find("calculo: 2 zona(s), 12 luminaria(s)"), std::string::npos) << calculated.out;
    EXPECT_NE(calculated.out.find("UGR observador colocado \"Observador\""), std::string::npos) << calculated.out;

    // 5. And the user sees it.
    const fs::path picture = temp.root / "planta.png";
    const auto drawn = Run({"view", project.string(), "--out", picture.string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_GT(fs::file_size(picture), 10000u);
}

// An answer whose numbers or fields the project could not hold, or that would act on another item, dialog or storey
// once cut to the bits of what it names, is an answer that cannot be carried out: status 2, its line, the project
// and its library as they were. At the edge of what an angle can be, the same click is placed and the project opens.
TEST_F(ProgramRoadTest, AnswersTheProjectCouldNotHoldOrThatWouldNameSomethingElseChangeNothing) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const std::string stopped = "; o comando parou e o projeto não foi gravado\n";
    const std::string notRun = "; o comando não foi executado e o projeto não foi gravado\n";
    const std::string dimensions =
        R"({"dialogs": [{"dialog": 32670, "actions": [{"press": 17}]}], "toolSettings": [{"ok": true, "fields": )";
    const std::string engine = R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 33}]}, )";
    struct Case {
        std::string command;
        std::string answers;
        std::string line;
        std::string end;
    };
    const Case cases[] = {
        {"32511", R"({"place": [{"x": 1, "y": 1, "angle": 1e308}]})",
         R"(place[0] {"angle":1e+308,"x":1,"y":1}: o elemento inserido não poderia ser gravado (fields.angle: deve ser )"
         R"(um número finito))",
         stopped},
        {"32511", R"({"place": [{"x": 1, "y": 1, "storey": 65536}]})",
         "place[0].storey 65536: fora do intervalo -32768 a 32767", notRun},
        {"32515", dimensions + R"({"flags": "abc"}}]})",
         R"(toolSettings[0] {"flags":"abc"}: fields.flags: deve ser um número inteiro)", stopped},
        {"32515", dimensions + R"({"x": "abc"}}]})", R"(toolSettings[0] {"x":"abc"}: fields.x: deve ser um número)",
         stopped},
        {"32515", dimensions + R"({"name": 12}}]})", R"(toolSettings[0] {"name":12}: fields.name: deve ser um texto)",
         stopped},
        {"32515", dimensions + R"({"lightColor": 5}}]})",
         R"(toolSettings[0] {"lightColor":5}: fields.lightColor: deve ser uma lista)", stopped},
        {"32515", dimensions + R"({"surface": 1e300}}]})",
         R"(toolSettings[0] {"surface":1e+300}: fields.surface: deve ser um número inteiro)", stopped},
        {"32515", dimensions + R"({"begX": [1]}}]})",
         R"(toolSettings[0] {"begX":[1]}: fields.begX: deve ser um número)", stopped},
        {"32515", dimensions + R"({"mesh3d": {"vertices": [["a"]]}}}]})",
         R"(toolSettings[0] {"mesh3d":{"vertices":[["a"]]}}: fields.mesh3d.vertices[0]: deve ser uma lista de 2 ou 3 )"
         R"(números)",
         stopped},
        {"32505", engine + R"({"dialog": 32650, "actions": [{"item": 65540, "select": 1}, {"press": 31}]}]})",
         R"(dialogs[1].actions[0] {"item":65540,"select":1}: o diálogo 32650 não tem o item 65540 (tem os itens 1 a )"
         R"(33) (veja solvane dialogs 32650))",
         stopped},
        {"32505", engine + R"({"dialog": 32650, "actions": [{"item": 4, "select": 1}, {"press": 65567}]}]})",
         R"(dialogs[1].actions[1] {"press":65567}: o diálogo 32650 não tem o item 65567 (tem os itens 1 a 33) (veja )"
         R"(solvane dialogs 32650))",
         stopped},
        {"32505", engine + R"({"dialog": -4294934646, "actions": [{"item": 4, "select": 1}, {"press": 31}]}]})",
         "dialogs[1].dialog -4294934646: fora do intervalo -2147483648 a 2147483647", notRun},
        // A megabyte typed: the line quotes the answer's start and says how large it was.
        {"32505",
         engine + R"({"dialog": 32650, "actions": [{"item": 65540, "text": ")" + std::string(1 << 20, 'x') +
             R"("}, {"press": 31}]}]})",
         R"(dialogs[1].actions[0] {"item":65540,"text":")" + std::string(200 - 22, 'x') +
             "... (cortado: " + std::to_string(22 + (1 << 20) + 2) +
             " bytes): o diálogo 32650 não tem o item 65540 (tem os itens 1 a 33) (veja solvane dialogs 32650)",
         stopped},
    };
    const std::string before = TestSupport::ReadFile(project);
    const std::string libraryBefore = TestSupport::ReadFile(Library(project) / "SV-DL-25.gsm");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run",     project.string(), "--command",
                                         c.command, "--answers",      Answers("respostas.json", c.answers).string()};
        if (c.command == "32515") // dimensions of the selected luminaires
            args.insert(args.end(), {"--select", OfficeLamp});
        const auto r = Run(args);
        EXPECT_EQ(r.status, 2) << c.answers << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "solvane: resposta inutilizável em " + c.line + c.end) << c.answers;
        EXPECT_EQ(TestSupport::ReadFile(project), before) << c.answers;
    }
    EXPECT_EQ(TestSupport::ReadFile(Library(project) / "SV-DL-25.gsm"), libraryBefore);

    const auto placed = Run({"run", project.string(), "--command", "32511", "--answers",
                             Answers("observador.json", R"({"place": [{"x": 1, "y": 1, "angle": 1e306}]})").string()});
    ASSERT_EQ(placed.status, 0) << placed.err;
    Host::Project reopened;
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Read(project, reopened, error)) << error;
    const Host::Value saved = Parse(project);
    const Host::Value& observer = saved["elements"].AsArray().back();
    EXPECT_EQ(observer["fields"]["angle"].AsNumber(), 1e306 * M_PI / 180.0);
}

// An answers file that does not fit the run is said, without changing how the command ended.
TEST_F(ProgramRoadTest, AnswersNeverUsedAreWarnings) {
    const fs::path project = CopyCalculable(temp.root / "projeto.json");
    const auto answers = Answers("respostas.json", R"({"dialogs": [{"dialog": 32650, "actions": [{"press": 1}]},
        {"dialog": 32620, "actions": [{"press": 35}, {"item": 7, "value": 1.0}]}],
        "alerts": [1], "files": ["/nada.ies"], "place": [{"x": 1, "y": 1}],
        "palettes": [{"palette": 32710, "actions": [{"press": 5}]}]})");
    const auto r = Run({"run", project.string(), "--command", "32505", "--answers", answers.string()});
    EXPECT_EQ(r.status, 3) << r.err;
    for (const char* warning :
         {"o roteiro do diálogo 32650 (dialogs[0]) não foi usado: o diálogo não abriu",
          "diálogo 32620: as ações 2 a 2 do roteiro não foram feitas (o diálogo fechou antes)",
          "1 resposta(s) de \"alerts\" não usada(s)", "1 resposta(s) de \"files\" não usada(s)",
          "1 resposta(s) de \"place\" não usada(s)", "o roteiro da paleta 32710 (palettes[0]) não foi usado"})
        EXPECT_NE(r.err.find("solvane: aviso: " + std::string(warning)), std::string::npos) << warning << "\n" << r.err;
    // The dialog that opened was shown as it opened: its title, its counts and the values it offered.
    EXPECT_NE(r.out.find("[diálogo 32620] Solvane: calcular iluminacao\n"
                         "  2 zona(s) e 10 luminaria(s) Solvane ligada(s) no(s) pavimento(s) dessas zonas.\n"
                         "  [item 7] Altura do plano de trabalho: 0,75\n"),
              std::string::npos)
        << r.out;
}

} // namespace
