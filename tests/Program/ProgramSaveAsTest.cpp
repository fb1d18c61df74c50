// --save-as never leaves a project file without its library: killed at any moment of its save it leaves no project
// file or one beside its whole library; a name whose library folder cannot exist is refused before anything is
// written; a second run to a new target being written stops at once; an earlier library of the target is replaced
// whole, and what killed saves left beside the target goes with the next save.

#include "Support/ProgramFixture.hpp"
#include "project/ProjectFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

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

// Whether a started program has not ended yet (it is left unreaped, for Finish to collect).
bool StillRunning(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Whether the process holds a flock on an entry of the folder, as the kernel lists the locks it keeps.
bool HoldsALockIn(pid_t pid, const fs::path& folder) {
    std::set<std::string> inodes;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0)
            inodes.insert(std::to_string(st.st_ino));
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, holder, node;
        fields >> number >> kind >> advisory >> mode >> holder >> node;
        if (kind == "FLOCK" && holder == std::to_string(pid) && inodes.count(node.substr(node.rfind(':') + 1)) != 0)
            return true;
    }
    return false;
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
    // "" when there is no project file at `target`, or one that opens beside a library that is the one of `source`,
    // file for file and byte for byte; else what is wrong.
    static std::string Fault(const fs::path& target, const fs::path& source) {
        if (!fs::exists(target))
            return {};
        Host::Project reopened;
        std::string error;
        if (!Host::ProjectFile::Read(target, reopened, error))
            return "o projeto não abre: " + error;
        const auto copied = Contents(Library(target)), whole = Contents(Library(source));
        if (copied != whole)
            return "o projeto está ao lado de uma biblioteca com " + std::to_string(copied.size()) + " de " +
                   std::to_string(whole.size()) + " itens iguais aos da origem";
        return {};
    }
    // Files the run wrote so far in folders beside the target that were not there when it started (the library under
    // its own name or a temporary one).
    static std::size_t FilesWritten(const fs::path& folder, const std::set<std::string>& before) {
        std::size_t files = 0;
        std::error_code ec;
        for (fs::directory_iterator top(folder, ec), end; !ec && top != end; top.increment(ec)) {
            if (before.count(top->path().filename().string()) != 0 || !top->is_directory(ec))
                continue;
            std::error_code inner;
            for (fs::recursive_directory_iterator it(top->path(), inner), last; !inner && it != last;
                 it.increment(inner))
                files += it->is_regular_file(inner) ? 1 : 0;
        }
        return files;
    }
};

// Killed (SIGKILL) at points of its save chosen by how many library files it wrote so far beside the new target, the
// run leaves either no project file or one whose library is whole. The next whole run removes what the killed ones
// left hidden beside the target, and a run over an earlier library replaces it whole.
TEST_F(ProgramSaveAsTest, KilledAtAnyMomentItLeavesNoProjectFileOrOneWithItsWholeLibrary) {
    const fs::path project = LargeLibraryProject(temp.root / "a" / "A.json");
    const fs::path folder = temp.root / "b";
    const fs::path target = folder / "T.json";
    fs::create_directories(folder);
    const std::vector<std::string> command = {"run",   project.string(), "--command",
                                              "32512", "--save-as",      target.string()};
    int killed = 0;
    for (const std::size_t written : {1, 75, 150, 225, 299}) {
        // The user removes what shows; what a kill left hidden stays for the next run.
        fs::remove(target);
        fs::remove_all(Library(target));
        const std::set<std::string> before = Names(folder);
        const Started run = Start(command);
        ASSERT_GT(run.pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (StillRunning(run.pid) && FilesWritten(folder, before) < written &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(run.pid, SIGKILL); // still our unreaped child
        const auto r = Finish(run);
        killed += r.status == 128 + SIGKILL ? 1 : 0;
        EXPECT_EQ(Fault(target, project), "") << "killed after " << written << " files (status " << r.status << ")";
    }
    EXPECT_GE(killed, 3) << "most kills land while the save runs";

    fs::remove(target);
    fs::remove_all(Library(target));
    const auto whole = Run(command);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(Fault(target, project), "");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"}));

    // An earlier library of the target: a part changed, a file the project's own library does not have.
    std::ofstream(Library(target) / "SV-DL-20.gsm", std::ios::binary | std::ios::trunc) << "outra peca";
    std::ofstream(Library(target) / "velha.gsm") << "so na antiga";
    const auto again = Run(command);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Fault(target, project), "");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"}));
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

// Two runs to one new target: the second, started while the first is writing it (held still, SIGSTOP, once it holds a
// lock on an entry beside the target), stops at once with one line, status 1, changing nothing; the first then saves
// its own project with its own library, nothing of the second's mixed in.
TEST_F(ProgramSaveAsTest, ASecondRunToANewTargetBeingWrittenStopsAtOnceAndChangesNothing) {
    const fs::path a = CopyCalculable(temp.root / "a" / "A.json");
    std::ofstream(Library(a) / "origem-a.txt") << "A";
    const fs::path b = CopyCalculable(temp.root / "c" / "B.json");
    std::ofstream(Library(b) / "origem-b.txt") << "B";
    std::string text = TestSupport::ReadFile(b);
    const std::string office = "\"name\": \"Escritório\"";
    ASSERT_NE(text.find(office), std::string::npos);
    text.replace(text.find(office), office.size(), "\"name\": \"Escritório do B\"");
    std::ofstream(b, std::ios::binary | std::ios::trunc) << text;
    const fs::path folder = temp.root / "t";
    const fs::path target = folder / "T.json";
    fs::create_directories(folder);

    const Started first = Start({"run", a.string(), "--command", "32512", "--save-as", target.string()});
    ASSERT_GT(first.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (StillRunning(first.pid) && !HoldsALockIn(first.pid, folder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(first.pid, SIGSTOP);
    const bool stillRunning = StillRunning(first.pid);
    const auto before = Contents(folder);
    const auto second = Run({"run", b.string(), "--command", "32512", "--save-as", target.string()});
    const auto after = Contents(folder);
    ::kill(first.pid, SIGCONT);
    const auto r = Finish(first);
    ASSERT_TRUE(stillRunning) << "the first run ended before it was held still";

    EXPECT_EQ(second.status, 1) << second.out << second.err;
    EXPECT_EQ(second.err, "solvane: o arquivo " + target.string() +
                              " de --save-as está aberto por outra execução do solvane; espere ela terminar e repita "
                              "(nada foi alterado)\n");
    EXPECT_EQ(second.out, "") << "the add-on did not even start";
    EXPECT_EQ(after, before);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Fault(target, a), "");
    EXPECT_EQ(TestSupport::ReadFile(target).find("Escritório do B"), std::string::npos);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"T - Biblioteca Inserida", "T.json"}));
}

} // namespace
