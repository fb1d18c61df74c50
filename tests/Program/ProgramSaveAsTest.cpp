// --save-as never leaves a project file beside a library not its own: killed at any step of its save (held there by
// $SOLVANE_TEST_STEP, never by chance) it leaves a target whose next open or save finds the earlier pair or the
// new one whole; a name whose library folder cannot exist is refused before anything is written; a second run to a
// new target being written stops at once; a library folder standing without its project, or put in place while the
// save runs, is the user's and is kept; a journal that does not describe what stands touches nothing; an earlier
// library that cannot be put back is said, and the next open puts it back.

#include "Support/HexText.hpp"
#include "Support/ProgramFixture.hpp"
#include "Support/Unprivileged.hpp"
#include "platform/SaveNames.hpp"
#include "project/ProjectFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Every entry below a folder with what it holds, so that any file added, changed or removed shows.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        contents[it->path().lexically_relative(folder).string()] =
            it->is_directory() ? "pasta" : TestSupport::ReadFile(it->path());
    return contents;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::string Hold(const std::string& step, const char* action) {
    return "SOLVANE_TEST_STEP=" + step + ":" + action;
}

class ProgramSaveAsTest : public TestSupport::ProgramFixture {
protected:
    // The calculable sample with a library of a few hundred files, its two luminaire parts sorting last.
    fs::path LargeLibraryProject(const fs::path& file) {
        const fs::path project = CopyCalculable(file);
        for (int i = 0; i < 298; ++i) {
            std::string bytes(4096, char('a' + i % 26));
            bytes += std::to_string(i);
            std::ofstream(Library(project) / ("0-textura-" + std::to_string(1000 + i) + ".png"), std::ios::binary)
                << bytes;
        }
        return project;
    }
    // The calculable sample as another project: its office Zone named "Escritório do <mark>", a file of its own in
    // its library.
    fs::path MarkedProject(const fs::path& file, const std::string& mark) {
        const fs::path project = CopyCalculable(file);
        std::string text = TestSupport::ReadFile(project);
        const std::string office = "\"name\": \"Escritório\"";
        EXPECT_NE(text.find(office), std::string::npos);
        text.replace(text.find(office), office.size(), "\"name\": \"Escritório do " + mark + "\"");
        std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
        std::ofstream(Library(project) / ("origem-" + mark + ".txt")) << mark;
        return project;
    }
    // A copy of a project and its library at `target`, in place of what stood there.
    static void PutPair(const fs::path& project, const fs::path& target) {
        fs::remove(target);
        fs::remove_all(Library(target));
        fs::create_directories(target.parent_path());
        fs::copy_file(project, target);
        fs::copy(Library(project), Library(target), fs::copy_options::recursive);
    }
    // "" when there is no project file at `target`, or one that opens beside a library that is the one of `source`,
    // file for file and byte for byte; else what is wrong.
    static std::string Fault(const fs::path& target, const fs::path& source) {
        if (!fs::exists(target))
            return {};
        return PairFault(target, source, "");
    }
    // "" when `target` opens, is the project marked `mark` (the new one when empty: no mark), and stands beside the
    // library of `source`, file for file and byte for byte; else what is wrong.
    static std::string PairFault(const fs::path& target, const fs::path& source, const std::string& mark) {
        Host::Project reopened;
        std::string error;
        if (!Host::ProjectFile::Read(target, reopened, error))
            return "o projeto não abre: " + error;
        const std::string text = TestSupport::ReadFile(target);
        if (!mark.empty() && text.find("Escritório do " + mark) == std::string::npos)
            return "o projeto não é o " + mark;
        if (mark.empty() && text.find("Escritório do ") != std::string::npos)
            return "o projeto não é o novo";
        const auto beside = Contents(Library(target)), own = Contents(Library(source));
        for (const auto& [name, held] : own)
            if (!beside.count(name) || beside.at(name) != held)
                return "a biblioteca ao lado do projeto não tem o seu " + name + " como ele é";
        for (const auto& [name, held] : beside)
            if (!own.count(name))
                return "a biblioteca ao lado do projeto tem " + name + ", que não é dela";
        return {};
    }
};

// Killed (SIGKILL) at each step of a save-as to a new target, files of its library's copy among them, the run leaves
// no project file or one beside its whole library; the same save-as run again sets right what the kill left and
// leaves the project file and its library alone beside the target. A run over an earlier library replaces it whole.
TEST_F(ProgramSaveAsTest, KilledAtEachStepOfASaveToANewTargetItLeavesNoProjectFileOrOneWithItsWholeLibrary) {
    const fs::path project = LargeLibraryProject(temp.root / "a" / "A.json");
    const fs::path folder = temp.root / "b";
    const fs::path target = folder / "T.json";
    const std::vector<std::string> command = {"run",   project.string(), "--command",
                                              "32512", "--save-as",      target.string()};
    for (const char* step : {"held", "project-written", "library-file#1", "library-file#150", "library-file#300",
                             "library-staged", "journal-written", "library-placed", "project-placed"}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto killed = Finish(Start(command, {Hold(step, "kill")}));
        ASSERT_EQ(killed.status, 128 + SIGKILL) << step << ": the run never reached it\n" << killed.err;
        EXPECT_EQ(Fault(target, project), "") << "killed at " << step;

        const auto again = Run(command);
        ASSERT_EQ(again.status, 0) << step << "\n" << again.err;
        EXPECT_EQ(PairFault(target, project, ""), "") << "saved again after a kill at " << step;
        EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"})) << step;
    }

    // An earlier library of the target: a part changed, a file the project's own library does not have.
    std::ofstream(Library(target) / "SV-DL-20.gsm", std::ios::binary | std::ios::trunc) << "outra peca";
    std::ofstream(Library(target) / "velha.gsm") << "so na antiga";
    const auto again = Run(command);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(PairFault(target, project, ""), "");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"}));
}

// Killed (SIGKILL) at each step of a save-as over a target that has a library of its own, the run leaves a target
// that opens with its own library: up to the step that puts the new project file in place the earlier project beside
// its earlier library, byte for byte, from then on the new one beside the new library. The next open (solvane view)
// sets right what the kill left, saying so, and the next save on the target leaves nothing hidden beside it; nothing of
// a whole pair is ever removed.
TEST_F(ProgramSaveAsTest, KilledAtEachStepOfASaveOverAnEarlierPairTheTargetOpensWithItsOwnLibrary) {
    const fs::path a = CopyCalculable(temp.root / "a" / "A.json");
    std::ofstream(Library(a) / "origem-a.txt") << "A";
    const fs::path b = MarkedProject(temp.root / "modelo" / "B.json", "B");
    const fs::path folder = temp.root / "t";
    const fs::path target = folder / "T.json";
    const std::vector<std::string> command = {"run", a.string(), "--command", "32512", "--save-as", target.string()};
    struct Case {
        const char* step;
        bool saved; // the new project file stands
    };
    const Case cases[] = {{"held", false},           {"project-written", false}, {"library-file#2", false},
                          {"library-staged", false}, {"journal-written", false}, {"library-aside", false},
                          {"library-placed", false}, {"project-placed", true},   {"earlier-library-removed", true}};
    for (const Case& c : cases) {
        PutPair(b, target);
        const auto killed = Finish(Start(command, {Hold(c.step, "kill")}));
        ASSERT_EQ(killed.status, 128 + SIGKILL) << c.step << ": the run never reached it\n" << killed.err;
        const fs::path& own = c.saved ? a : b;
        const std::string mark = c.saved ? "" : "B";

        const auto view = Run({"view", target.string(), "--out", (temp.root / "vista.png").string()});
        EXPECT_EQ(view.status, 0) << c.step << "\n" << view.err;
        EXPECT_EQ(PairFault(target, own, mark), "") << "opened after a kill at " << c.step;
        const bool journal = std::string(c.step) == "journal-written" || std::string(c.step) == "library-aside" ||
                             std::string(c.step) == "library-placed" || c.saved;
        EXPECT_EQ(view.err.find("solvane: aviso: uma gravação de " + target.string() + " foi interrompida") == 0,
                  journal)
            << c.step << "\n"
            << view.err;

        const auto next = Run({"run", target.string(), "--command", "32512"});
        EXPECT_EQ(next.status, 0) << c.step << "\n" << next.err;
        EXPECT_EQ(PairFault(target, own, mark), "") << "saved after a kill at " << c.step;
        EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"})) << c.step;
    }
}

// The library folder is named after the target ("<name> - Biblioteca Inserida"): a target whose library folder name
// would pass the 255 bytes a name may have is refused before the command runs, one line, nothing written. The longest
// name whose library fits is saved with it.
TEST_F(ProgramSaveAsTest, ANameWhoseLibraryFolderCannotExistIsRefusedBeforeAnythingIsWritten) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    const fs::path folder = temp.root / "b";
    fs::create_directories(folder);
    for (const std::size_t stem : {234, 250}) { // names of 239 and 255 bytes; their libraries' of 256 and 272
        const fs::path target = folder / (std::string(stem, 'x') + ".json");
        const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "solvane: não foi possível gravar o projeto " + target.string() +
                             " (a pasta da biblioteca inserida teria um nome de " + std::to_string(stem + 22) +
                             " bytes, e a pasta " + folder.string() +
                             " aceita nomes de até 255; dê um nome mais curto): nada foi gravado\n");
        EXPECT_EQ(r.out, "") << "refused before the command ran";
        EXPECT_TRUE(Names(folder).empty()) << stem;
    }
    const fs::path longest = folder / (std::string(233, 'x') + ".json");
    const auto saved = Run({"run", project.string(), "--command", "32512", "--save-as", longest.string()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(Fault(longest, project), "");
    EXPECT_EQ(Names(folder).size(), 2u);
}

// Two runs to one new target: the second, started while the first is held (SIGSTOP) at a step of its save, stops at
// once with one line, status 1, changing nothing; the first then saves its own project with its own library, nothing
// of the second's mixed in.
TEST_F(ProgramSaveAsTest, ASecondRunToANewTargetBeingWrittenStopsAtOnceAndChangesNothing) {
    const fs::path a = MarkedProject(temp.root / "a" / "A.json", "A");
    const fs::path b = MarkedProject(temp.root / "c" / "B.json", "B");
    int n = 0;
    for (const char* step :
         {"held", "project-written", "library-staged", "journal-written", "library-placed", "project-placed"}) {
        const fs::path folder = temp.root / ("t" + std::to_string(++n));
        const fs::path target = folder / "T.json";
        fs::create_directories(folder);
        const Started first =
            Start({"run", a.string(), "--command", "32512", "--save-as", target.string()}, {Hold(step, "stop")});
        ASSERT_GT(first.pid, 0);
        if (!TestSupport::WaitUntilStopped(first.pid)) {
            const auto ended = Finish(first);
            FAIL() << step << ": the first run ended before it got there (status " << ended.status << ")\n"
                   << ended.err;
        }
        const auto before = Contents(folder);
        const auto second = Run({"run", b.string(), "--command", "32512", "--save-as", target.string()});
        const auto after = Contents(folder);
        ::kill(first.pid, SIGCONT);
        const auto r = Finish(first);

        EXPECT_EQ(second.status, 1) << step << "\n" << second.out << second.err;
        EXPECT_EQ(second.err, "solvane: o arquivo " + target.string() +
                                  " de --save-as está aberto por outra execução do solvane; espere ela terminar e "
                                  "repita (nada foi alterado)\n")
            << step;
        EXPECT_EQ(second.out, "") << step << ": the add-on did not even start";
        EXPECT_TRUE(after == before) << step;
        ASSERT_EQ(r.status, 0) << step << "\n" << r.err;
        EXPECT_EQ(PairFault(target, a, "A"), "") << step;
        EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"})) << step;
    }
}

// A library folder beside a new target without its project file (the project moved away, the user's files in it) is
// not replaced: the save-as is refused before the command runs, one line naming the folder, status 1, the folder as
// it was; one that appears while the command runs is refused in the same way before anything is put in place. What a
// save killed once its library stood left is its own (its journal says so): the next save-as sets it right and
// saves.
TEST_F(ProgramSaveAsTest, ALibraryFolderWithoutItsProjectIsTheUsersAndIsKept) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    const fs::path folder = temp.root / "t";
    const fs::path target = folder / "T.json";
    const std::vector<std::string> command = {"run",   project.string(), "--command",
                                              "32512", "--save-as",      target.string()};
    const auto userLibrary = [&] {
        fs::remove_all(folder);
        fs::create_directories(Library(target) / "sub");
        std::ofstream(Library(target) / "meu.txt") << "do usuario";
        std::ofstream(Library(target) / "sub" / "SV-DL-20.gsm") << "a peca do usuario";
        return Contents(Library(target));
    };
    const std::string says = "solvane: não foi possível gravar o projeto " + target.string() + " (já existe a pasta " +
                             Library(target).string() +
                             " sem o projeto ao lado; ela não é substituída: mova-a ou dê outro nome ao projeto)";

    const auto kept = userLibrary();
    const auto refused = Run(command);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_EQ(refused.err, says + ": nada foi gravado\n");
    EXPECT_EQ(refused.out, "") << "refused before the command ran";
    EXPECT_TRUE(Contents(Library(target)) == kept);
    EXPECT_EQ(Names(folder), std::set<std::string>{"T - Biblioteca Inserida"});

    // The folder appears while the command runs (the run held before it reads its project).
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Started run = Start(command, {Hold("held", "stop")});
    ASSERT_TRUE(TestSupport::WaitUntilStopped(run.pid));
    const auto appeared = userLibrary();
    ::kill(run.pid, SIGCONT);
    const auto late = Finish(run);
    EXPECT_EQ(late.status, 1) << late.out << late.err;
    EXPECT_EQ(late.err, says + "\n");
    EXPECT_TRUE(Contents(Library(target)) == appeared);
    EXPECT_EQ(Names(folder), std::set<std::string>{"T - Biblioteca Inserida"});

    // A save killed once its library stood under the name, before its project file did.
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(Finish(Start(command, {Hold("library-placed", "kill")})).status, 128 + SIGKILL);
    ASSERT_TRUE(fs::is_directory(Library(target)));
    ASSERT_FALSE(fs::exists(target));
    const auto saved = Run(command);
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.err, "solvane: aviso: uma gravação de " + target.string() +
                             " foi interrompida antes de pôr o projeto no lugar; o projeto e a biblioteca inserida "
                             "ficaram como estavam antes dela\n");
    EXPECT_EQ(PairFault(target, project, ""), "");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"}));
}

// A folder of the user's put under the target's library name while the save copies the library, once the copy is
// whole, or once its journal is written (the run held there): on a new target the folder appeared, on a target with
// a library of its own the user moved that library away and put another folder in its place. The folder is kept with
// what it holds, the save refused (status 1, one line naming it), the project file as it was, nothing hidden left
// beside the target.
TEST_F(ProgramSaveAsTest, ALibraryFolderPutInPlaceDuringTheSaveIsKeptAndTheSaveRefused) {
    const fs::path a = MarkedProject(temp.root / "a" / "A.json", "A");
    const fs::path b = MarkedProject(temp.root / "modelo" / "B.json", "B");
    const fs::path folder = temp.root / "t";
    const fs::path target = folder / "T.json";
    const fs::path moved = folder / "guardada";
    const std::vector<std::string> command = {"run", a.string(), "--command", "32512", "--save-as", target.string()};
    const std::string refused = "solvane: não foi possível gravar o projeto " + target.string() + " (";
    const std::string appeared = "já existe a pasta " + Library(target).string() +
                                 " sem o projeto ao lado; ela não é substituída: mova-a ou dê outro nome ao projeto)\n";
    const std::string swapped = "a pasta " + Library(target).string() +
                                " não é mais a biblioteca que estava ao lado do projeto quando a gravação começou; ela "
                                "não é substituída: mova-a ou repita a gravação)\n";
    for (const char* step : {"library-file", "library-staged", "journal-written"}) {
        for (const bool earlier : {false, true}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            if (earlier)
                PutPair(b, target);
            const std::string before = earlier ? TestSupport::ReadFile(target) : "";
            const Started run = Start(command, {Hold(step, "stop")});
            ASSERT_TRUE(TestSupport::WaitUntilStopped(run.pid)) << step;
            if (earlier)
                fs::rename(Library(target), moved);
            fs::create_directories(Library(target) / "sub");
            std::ofstream(Library(target) / "meu.txt") << "do usuario";
            std::ofstream(Library(target) / "sub" / "SV-DL-20.gsm") << "a peca do usuario";
            const auto users = Contents(Library(target));
            ::kill(run.pid, SIGCONT);
            const auto r = Finish(run);

            const std::string what = std::string(step) + (earlier ? ", over an earlier pair" : ", a new target");
            EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
            EXPECT_EQ(r.err, refused + (earlier ? swapped : appeared)) << what;
            EXPECT_TRUE(Contents(Library(target)) == users) << what;
            if (earlier) {
                EXPECT_TRUE(TestSupport::ReadFile(target) == before) << what << ": the project file as it was";
                EXPECT_TRUE(Contents(moved) == Contents(Library(b))) << what;
                EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json", "guardada"}))
                    << what;
            } else {
                EXPECT_EQ(Names(folder), std::set<std::string>{"T - Biblioteca Inserida"}) << what;
            }
        }
    }
}

// A journal beside a pair that no save of it wrote (written by hand, or left by the program before, naming only
// inodes) gives the library folder's own inode as the copy's: the next open leaves the project and the library as
// they stand and says so (status 1, one line naming the journal and where the earlier library waits: nowhere the
// journal puts it); it never moves the library aside or removes it. One of the earlier form says it is one.
TEST_F(ProgramSaveAsTest, AJournalThatDoesNotDescribeWhatStandsLeavesThePairAndSaysSo) {
    const fs::path b = MarkedProject(temp.root / "modelo" / "B.json", "B");
    const fs::path folder = temp.root / "t";
    const fs::path target = folder / "T.json";
    const std::string libraryName = "T - Biblioteca Inserida";
    const fs::path journal = folder / Platform::JournalName(libraryName);
    const std::string aside = Platform::TemporaryName(libraryName);
    struct Case {
        const char* what;
        bool marked; // the journal gives birth and change times, not the library's own
        std::string reason;
    };
    const Case cases[] = {
        {"inodes only", false,
         "o diário da gravação " + journal.string() +
             " foi escrito por uma versão anterior do solvane e não é seguido; a biblioteca anterior não está em " +
             (folder / aside).string()},
        {"the library's inode with times of its own", true,
         "o diário da gravação " + journal.string() + " não descreve o que está em " + Library(target).string() +
             "; o diário não registra biblioteca anterior"}};
    for (const Case& c : cases) {
        fs::remove_all(folder);
        PutPair(b, target);
        struct stat library {};
        ASSERT_EQ(::lstat(Library(target).c_str(), &library), 0);
        const std::string marks = c.marked ? " 1700000000 5 1700000000 5" : "";
        const std::string inode = std::to_string(library.st_ino) + marks;
        std::ofstream(journal) << "solvane-par " << (c.marked ? "2" : "1") << "\nprojeto " << TestSupport::Hex("T.json")
                               << "\npendente " << TestSupport::Hex(Platform::TemporaryName("T.json")) << " 1" << marks
                               << "\nbiblioteca " << TestSupport::Hex(libraryName) << "\ncopia "
                               << TestSupport::Hex(Platform::TemporaryName(libraryName)) << " " << inode
                               << "\nanterior " << TestSupport::Hex(aside) << (c.marked ? " 0 0 0 0 0" : "")
                               << "\nfim\n";
        const auto before = Contents(folder);

        const auto view = Run({"view", target.string(), "--out", (temp.root / "vista.png").string()});
        EXPECT_EQ(view.status, 1) << c.what << "\n" << view.err;
        EXPECT_EQ(view.err.rfind("solvane: uma gravação interrompida de " + target.string() +
                                     " deixou o projeto e a biblioteca inserida num estado que não se acerta com "
                                     "segurança (" +
                                     c.reason + "); nada foi removido",
                                 0),
                  0u)
            << c.what << "\n"
            << view.err;
        EXPECT_NE(view.err.find("remova " + journal.string() + " para abrir o projeto\n"), std::string::npos)
            << view.err;
        EXPECT_EQ(std::count(view.err.begin(), view.err.end(), '\n'), 1) << view.err;
        EXPECT_TRUE(Contents(folder) == before) << c.what;
        EXPECT_EQ(PairFault(target, b, "B"), "") << c.what;
    }
}

// A save over an earlier pair killed once the new library stood, whose journal is then not acted on (one of the
// earlier form, or a text of that form that does not read): the line says where the earlier library waits and names
// what the save left hidden, the earlier library among it, so that the user keeps it before removing the journal (the
// next save removes what is hidden).
TEST_F(ProgramSaveAsTest, AJournalNotActedOnNamesWhereTheEarlierLibraryWaits) {
    const fs::path a = CopyCalculable(temp.root / "a" / "A.json");
    const fs::path b = MarkedProject(temp.root / "modelo" / "B.json", "B");
    const fs::path folder = temp.root / "t";
    const fs::path target = folder / "T.json";
    const fs::path journal = folder / Platform::JournalName("T - Biblioteca Inserida");
    // The journal as the program wrote it before marks: each mark cut to its inode, the earlier library's left out.
    const auto earlierForm = [](const std::string& text) {
        std::string form = "solvane-par 1\n";
        std::istringstream lines(text.substr(text.find('\n') + 1));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string key, name, node;
            words >> key >> name >> node;
            form +=
                key + (name.empty() ? "" : " " + name) + (key == "pendente" || key == "copia" ? " " + node : "") + "\n";
        }
        return form;
    };
    struct Case {
        const char* what;
        bool reads;
        const char* where; // how the line says where the earlier library waits
    };
    for (const Case& c : {Case{"the earlier form", true, "a biblioteca anterior está em "},
                          Case{"a text of the earlier form that does not read", false,
                               "se a gravação moveu a biblioteca anterior, ela está em "}}) {
        fs::remove_all(folder);
        PutPair(b, target);
        const auto killed = Finish(Start({"run", a.string(), "--command", "32512", "--save-as", target.string()},
                                         {Hold("library-placed", "kill")}));
        ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
        std::string text = TestSupport::ReadFile(journal);
        ASSERT_EQ(text.rfind("solvane-par 2\n", 0), 0u) << text;
        if (c.reads)
            text = earlierForm(text);
        else
            text.replace(0, std::string("solvane-par 2").size(), "solvane-par 1");
        std::ofstream(journal, std::ios::trunc) << text;
        fs::path earlier;
        for (const auto& entry : fs::directory_iterator(folder))
            if (fs::exists(entry.path() / "origem-B.txt") && entry.path() != Library(target))
                earlier = entry.path();
        ASSERT_FALSE(earlier.empty()) << "the earlier library waits hidden beside the target";
        const auto before = Contents(folder);

        const auto view = Run({"view", target.string(), "--out", (temp.root / "vista.png").string()});
        EXPECT_EQ(view.status, 1) << view.err;
        EXPECT_NE(view.err.find("o diário da gravação " + journal.string() +
                                " foi escrito por uma versão anterior do solvane e não é seguido; " + c.where +
                                earlier.string() + "); nada foi removido"),
                  std::string::npos)
            << c.what << "\n"
            << view.err;
        EXPECT_NE(view.err.find("do que a gravação deixou oculto ("), std::string::npos) << view.err;
        EXPECT_EQ(std::count(view.err.begin(), view.err.end(), '\n'), 1) << view.err;
        EXPECT_TRUE(Contents(folder) == before) << c.what;
    }
}

// The program run as a user whom file modes bind (the superuser ignores them): the unprivileged user 65534 when the
// test runs as root. Its folders must be that user's (see TestSupport::ReachableBy).
pid_t StartAsUnprivileged(const std::vector<std::string>& args, const fs::path& scratch,
                          const std::vector<std::string>& env) {
    fs::create_directories(scratch);
    std::vector<std::string> argv = {SOLVANE_BINARY_DIR "/solvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> environment = env;
    environment.push_back("PATH=/usr/bin:/bin");
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = (scratch / "stdout.txt").string(), err = (scratch / "stderr.txt").string();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int i = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || i < 0 || ::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
        ::_exit(77);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                             ::setresuid(65534, 65534, 65534) != 0))
        ::_exit(77);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(77);
}

// The target's folder closes to writing while the save waits with the new library in place (as a disk that turns
// read-only): the project file cannot take its name, and the earlier library cannot go back under its own. The run
// says both (status 1), the second line naming where the earlier library waits; the earlier library is kept whole
// there, and once the folder opens again the next open of the target puts it back beside its project.
TEST_F(ProgramSaveAsTest, AnEarlierLibraryThatCannotBePutBackIsSaidAndTheNextOpenPutsItBack) {
    const fs::path home = temp.root / "u";
    const fs::path a = MarkedProject(home / "a" / "A.json", "A");
    const fs::path b = MarkedProject(home / "modelo" / "B.json", "B");
    const fs::path folder = home / "t";
    const fs::path target = folder / "T.json";
    PutPair(b, target);
    for (const char* own : {"tmp", "config", "data"})
        fs::create_directories(home / own);
    TestSupport::ReachableBy(temp.root, home);
    for (const auto& e : fs::recursive_directory_iterator(home))
        [[maybe_unused]] const int ignored =
            ::lchown(e.path().c_str(), TestSupport::UnprivilegedUser(), TestSupport::UnprivilegedGroup());
    const std::vector<std::string> env = {"TMPDIR=" + (home / "tmp").string(), "HOME=" + home.string(),
                                          "SOLVANE_CONFIG_DIR=" + (home / "config").string(),
                                          "SOLVANE_DATA_DIR=" + (home / "data").string()};
    const auto run = [&](const std::vector<std::string>& args, const std::string& hold) {
        std::vector<std::string> withHold = env;
        if (!hold.empty())
            withHold.push_back(hold);
        const fs::path scratch = temp.root / ("run" + std::to_string(++runs));
        return Started{StartAsUnprivileged(args, scratch, withHold), scratch};
    };

    const Started save =
        run({"run", a.string(), "--command", "32512", "--save-as", target.string()}, Hold("library-placed", "stop"));
    ASSERT_GT(save.pid, 0);
    if (!TestSupport::WaitUntilStopped(save.pid)) {
        const auto ended = Finish(save);
        if (ended.status == 77)
            GTEST_SKIP() << "the program cannot run as the unprivileged user 65534";
        FAIL() << "the run ended before the library was placed (status " << ended.status << ")\n" << ended.err;
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ::kill(save.pid, SIGCONT);
    const auto r = Finish(save);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);

    // Where the earlier library waits: the one hidden folder beside the target holding B's own file.
    fs::path aside;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".T - Biblioteca Inserida.solvane-", 0) == 0 &&
            fs::exists(e.path() / "origem-B.txt"))
            aside = e.path();
    ASSERT_FALSE(aside.empty()) << "the earlier library is kept";
    EXPECT_TRUE(Contents(aside) == Contents(Library(b))) << "whole";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string said = "solvane: a biblioteca inserida de " + target.string() + " não voltou a ser a anterior (";
    const std::size_t line = r.err.find(said);
    ASSERT_NE(line, std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("solvane: não foi possível gravar o projeto " + target.string() + " (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("a anterior está em " + aside.string() + "); a próxima abertura ou gravação do projeto", line),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;

    const auto view = Finish(run({"view", target.string(), "--out", (home / "vista.png").string()}, ""));
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(PairFault(target, b, "B"), "");
    EXPECT_FALSE(fs::exists(aside));
    const auto next = Finish(run({"run", target.string(), "--command", "32512"}, ""));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(PairFault(target, b, "B"), "");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"}));
}

} // namespace
