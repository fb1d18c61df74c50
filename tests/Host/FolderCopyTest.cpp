// A folder copied without following links: a target folder swapped for a link while the copy runs never carries the
// copy into the folder the link names, a link standing in the target or put there while the copy runs refuses it with
// nothing written where the link points, and a target inside the source is refused before anything is written. A staged
// copy replaces an earlier folder whole and nothing else (a folder put under the target's name while it is staged is
// kept), renames over nothing also where the file system has no flag for it, removes only the leftovers of killed
// copies of its own target, removes an earlier folder's links as themselves, and works in a folder the user may write
// into but not list.

#include "platform/FolderCopy.hpp"
#include "Support/Files.hpp"
#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"
#include "Support/Unprivileged.hpp"
#include "platform/SaveNames.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Every entry below a folder with what it holds (a folder's entries, a file's bytes, a link's target), so that any
// file added, changed or removed shows.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(folder).string();
        contents[name] = e.is_symlink()     ? "-> " + fs::read_symlink(e.path()).string()
                         : e.is_directory() ? "pasta"
                                            : TestSupport::ReadFile(e.path());
    }
    return contents;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class FolderCopyTest : public testing::Test {
protected:
    void SetUp() override {
        Write(source / "SV-DL-20.gsm", "peca 20");
        Write(source / "SV-DL-25.gsm", "peca 25");
        Write(source / "Kandelor Catalogo" / "fabricante" / "spot.gsm", "spot");
        MakeVictim();
    }
    // The source staged over the target, its earlier folder replaced, and placed.
    void CopyOver(const fs::path& target) {
        Platform::StagedFolder staged;
        std::vector<std::string> leftOut;
        std::string why;
        ASSERT_TRUE(
            Platform::StageFolderCopy(source, target, 1 << 20, Platform::EarlierFolder::Replace, leftOut, staged, why))
            << why;
        ASSERT_TRUE(Platform::PlaceStagedFolder(staged, why)) << why;
    }
    // Another user's folder, which no copy may change; made again for each case a copy could have harmed.
    void MakeVictim() {
        fs::remove_all(victim);
        Write(victim / "SV-DL-20.gsm", "a peca de outra pessoa");
        Write(victim / "segredo.txt", "segredo");
    }
    TestSupport::TempEnv temp;
    const fs::path source = temp.root / "origem";
    const fs::path victim = temp.root / "alheia";
};

// The copy, in a child process, held after its N-th file ($SOLVANE_TEST_STEP "library-file#N", files in name order:
// the catalog's part, then SV-DL-20.gsm, then SV-DL-25.gsm) while the target folder is swapped with a link to another
// user's folder, then let go: it goes on in the folder it holds, now under the link's name, and the other folder never
// changes.
TEST_F(FolderCopyTest, ATargetSwappedForALinkWhileTheCopyRunsNeverCarriesItElsewhere) {
    const fs::path target = temp.root / "destino" / "copia";
    const fs::path link = temp.root / "destino" / "ligacao";
    const auto before = Contents(victim);
    for (const int file : {1, 2}) {
        fs::remove_all(target.parent_path());
        fs::create_directories(target);
        fs::create_symlink(victim, link);
        const pid_t copy = ::fork();
        ASSERT_GE(copy, 0);
        if (copy == 0) {
            ::setenv("SOLVANE_TEST_STEP", ("library-file#" + std::to_string(file) + ":stop").c_str(), 1);
            std::vector<std::string> leftOut;
            std::string why;
            const bool copied = Platform::CopyFolderNoFollow(source, target, 1 << 20, leftOut, why);
            ::_exit(copied && leftOut.empty() ? 0 : 1);
        }
        const bool held = TestSupport::WaitUntilStopped(copy);
        const bool swapped =
            held && ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
        const int swapError = errno;
        ::kill(copy, SIGCONT);
        int status = 0;
        while (::waitpid(copy, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(held) << "the copy never reached its file " << file;
        ASSERT_TRUE(swapped) << "the file system does not exchange names: " << std::strerror(swapError);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "after file " << file;
        EXPECT_EQ(Contents(victim), before) << "after file " << file;
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(Contents(link), Contents(source)) << "the copy whole in the folder it held, after file " << file;
    }
}

// A link standing in a target that takes a copy (at a subfolder, at a folder deeper down, at a file's name, or leading
// nowhere) refuses the copy there, naming it; nothing is written where the link points, and the link stays as it was.
TEST_F(FolderCopyTest, ALinkInTheTargetRefusesTheCopyAndNothingReachesWhereItPoints) {
    const fs::path target = temp.root / "destino" / "copia";
    const fs::path nowhere = temp.root / "nao-existe";
    struct Case {
        const char* what;
        fs::path link;   // in the target
        fs::path to;     // where it points
        std::string why; // the refusal
    };
    const std::string notAFolder = " não é uma pasta (ou é uma ligação simbólica)";
    const Case cases[] = {
        {"a subfolder", target / "Kandelor Catalogo", victim, (target / "Kandelor Catalogo").string() + notAFolder},
        {"a deeper subfolder", target / "Kandelor Catalogo" / "fabricante", victim,
         (target / "Kandelor Catalogo" / "fabricante").string() + notAFolder},
        {"a subfolder leading nowhere", target / "Kandelor Catalogo", nowhere,
         (target / "Kandelor Catalogo").string() + notAFolder},
        {"a file", target / "SV-DL-20.gsm", victim / "SV-DL-20.gsm",
         "é uma ligação simbólica: " + (target / "SV-DL-20.gsm").string()},
    };
    const auto before = Contents(victim);
    for (const Case& c : cases) {
        MakeVictim();
        fs::remove_all(target.parent_path());
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(c.to, c.link);
        std::vector<std::string> leftOut;
        std::string why;
        EXPECT_FALSE(Platform::CopyFolderNoFollow(source, target, 1 << 20, leftOut, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(Contents(victim), before) << c.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << c.what;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
        EXPECT_EQ(fs::read_symlink(c.link), c.to) << c.what;
    }
}

// A link put in the target while the copy runs (held, in a child process, after its first file: the catalog's part)
// at a subfolder it has yet to make, at a folder deeper down or at a file it has yet to write, in a plain copy's target
// or in a staged copy's folder: the copy is refused when it gets there, and nothing reaches where the link points.
TEST_F(FolderCopyTest, ALinkPutInTheTargetWhileTheCopyRunsCarriesNothingWhereItPoints) {
    // Files in name order: the catalog's part, the two parts, then the texture.
    Write(source / "Texturas SketchUp" / "fotos" / "SKP_madeira.png", "textura");
    const fs::path folder = temp.root / "destino";
    const fs::path target = folder / "copia";
    const fs::path reason = temp.root / "motivo.txt";
    struct Case {
        const char* what;
        bool staged;
        fs::path link; // relative to the folder the copy writes into
        fs::path to;
        std::string why; // what the refusal says beside the link's name under the target's
    };
    const std::string notAFolder = " não é uma pasta (ou é uma ligação simbólica)";
    const Case cases[] = {
        {"a subfolder", false, "Texturas SketchUp", victim, notAFolder},
        {"a deeper subfolder", false, fs::path("Texturas SketchUp") / "fotos", victim, notAFolder},
        {"a file", false, "SV-DL-25.gsm", victim / "SV-DL-20.gsm", "é uma ligação simbólica: "},
        {"a staged copy's subfolder", true, "Texturas SketchUp", victim, notAFolder},
        {"a staged copy's deeper subfolder", true, fs::path("Texturas SketchUp") / "fotos", victim, notAFolder},
        {"a staged copy's file", true, "SV-DL-25.gsm", victim / "SV-DL-20.gsm", "não foi possível gravar "},
    };
    const auto before = Contents(victim);
    for (const Case& c : cases) {
        MakeVictim();
        fs::remove_all(folder);
        fs::create_directories(c.staged ? folder : target);
        fs::remove(reason);
        const pid_t copy = ::fork();
        ASSERT_GE(copy, 0);
        if (copy == 0) {
            ::setenv("SOLVANE_TEST_STEP", "library-file#1:stop", 1);
            std::vector<std::string> leftOut;
            std::string why;
            bool copied = false;
            if (c.staged) {
                Platform::StagedFolder staged;
                copied = Platform::StageFolderCopy(source, target, 1 << 20, Platform::EarlierFolder::Keep, leftOut,
                                                   staged, why) &&
                         Platform::PlaceStagedFolder(staged, why);
            } else {
                copied = Platform::CopyFolderNoFollow(source, target, 1 << 20, leftOut, why);
            }
            std::ofstream(reason) << why;
            ::_exit(copied ? 0 : 1);
        }
        const bool held = TestSupport::WaitUntilStopped(copy);
        // The folder the copy writes into: the target, or the staged copy's, the one entry beside it.
        fs::path into = target;
        if (held && c.staged) {
            const std::set<std::string> names = Names(folder);
            if (names.size() == 1 && Platform::IsTemporaryOf(*names.begin(), "copia"))
                into = folder / *names.begin();
        }
        const bool planted = held && (!c.staged || into != target);
        if (planted) {
            if (c.link.has_parent_path())
                fs::create_directories(into / c.link.parent_path());
            fs::create_symlink(c.to, into / c.link);
        }
        ::kill(copy, SIGCONT);
        int status = 0;
        while (::waitpid(copy, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(held) << c.what << ": the copy never reached its first file";
        ASSERT_TRUE(planted) << c.what << ": no staged folder beside the target";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what;
        const std::string why = TestSupport::ReadFile(reason);
        EXPECT_NE(why.find((target / c.link).string()), std::string::npos) << c.what << ": " << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(Contents(victim), before) << c.what;
        if (c.staged) {
            EXPECT_TRUE(Names(folder).empty()) << c.what << ": the refused copy goes, its link as itself";
        } else {
            EXPECT_EQ(fs::read_symlink(target / c.link), c.to) << c.what;
        }
    }
}

// An earlier folder that a staged copy replaces goes whole with the links it holds (at a subfolder, deeper down, at a
// file), each removed as itself: nothing where they point is removed or changed.
TEST_F(FolderCopyTest, AnEarlierFolderGoesWithItsLinksAndNothingWhereTheyPoint) {
    const fs::path target = temp.root / "destino" / "copia";
    Write(target / "velha.gsm", "so na antiga");
    fs::create_directory_symlink(victim, target / "Kandelor Catalogo");
    Write(target / "sub" / "nota.txt", "nota");
    fs::create_directory_symlink(victim, target / "sub" / "ligada");
    fs::create_symlink(victim / "segredo.txt", target / "SV-DL-20.gsm");
    const auto before = Contents(victim);
    ASSERT_NO_FATAL_FAILURE(CopyOver(target));
    EXPECT_EQ(Contents(target), Contents(source));
    EXPECT_EQ(Names(target.parent_path()), std::set<std::string>{"copia"});
    EXPECT_EQ(Contents(victim), before);
}

// A target inside the source, however its path reaches there (directly, through "..", through a link on the way), is
// refused before anything is written; the source itself as the target copies nothing, and a target that is a link to
// it is a link, refused as every link is.
TEST_F(FolderCopyTest, ATargetInsideTheSourceIsRefusedBeforeAnythingIsWritten) {
    fs::create_directory_symlink(source, temp.root / "atalho");
    const auto before = Contents(source);
    struct Case {
        fs::path target;
        const char* says; // nullptr: nothing to copy
        bool inside;      // the target's folder lies in the source
    };
    const Case cases[] = {
        {source / "Copia", "seria copiada para dentro de si mesma", true},
        {source / "Kandelor Catalogo" / "Copia", "seria copiada para dentro de si mesma", true},
        {source / "Kandelor Catalogo" / ".." / "Copia", "seria copiada para dentro de si mesma", true},
        {temp.root / "atalho" / "Copia", "seria copiada para dentro de si mesma", true},
        {temp.root / "atalho" / "Kandelor Catalogo" / "fabricante" / "Copia", "seria copiada para dentro de si mesma",
         true},
        {source, nullptr, false},
        {temp.root / "atalho", "ligação simbólica", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> leftOut;
        std::string why;
        EXPECT_EQ(Platform::CopyFolderNoFollow(source, c.target, 1 << 20, leftOut, why), c.says == nullptr) << c.target;
        if (c.says != nullptr) {
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        }
        EXPECT_EQ(Contents(source), before) << c.target;
        EXPECT_EQ(Platform::FolderIsWithin(c.target.parent_path(), source), c.inside) << c.target;
    }
    EXPECT_FALSE(Platform::FolderIsWithin(source / ".." / "alheia", source));
}

// A source folder that is itself a link is left out whole, as a link inside it is: nothing of the folder it names
// reaches the copy.
TEST_F(FolderCopyTest, ASourceThatIsALinkIsLeftOutWhole) {
    const fs::path linked = temp.root / "ligada";
    fs::create_directory_symlink(victim, linked);
    fs::create_symlink(victim / "segredo.txt", source / "segredo.txt");
    struct Case {
        fs::path from;
        fs::path leftOut;
    };
    for (const Case& c : {Case{linked, linked}, Case{source, source / "segredo.txt"}}) {
        const fs::path target = temp.root / ("copia-de-" + c.from.filename().string());
        std::vector<std::string> leftOut;
        std::string why;
        ASSERT_TRUE(Platform::CopyFolderNoFollow(c.from, target, 1 << 20, leftOut, why)) << why;
        EXPECT_EQ(leftOut, std::vector<std::string>{"a ligação simbólica " + c.leftOut.string()});
        EXPECT_FALSE(fs::exists(fs::symlink_status(target / "segredo.txt"))) << c.from;
    }
    EXPECT_FALSE(fs::exists(temp.root / "copia-de-ligada"));
    const fs::path copy = temp.root / "copia-de-origem";
    EXPECT_EQ(TestSupport::ReadFile(copy / "SV-DL-20.gsm"), "peca 20");
    EXPECT_EQ(TestSupport::ReadFile(copy / "Kandelor Catalogo" / "fabricante" / "spot.gsm"), "spot");
    EXPECT_EQ(Contents(copy).size(), 5u); // two parts, two folders and the catalog's part
}

// An earlier target is replaced whole (a file it had and the copy has not is gone), and taken back whole when what was
// to go with the copy failed. The staging removes what killed copies of its target left (a part of a copy, an earlier
// folder not yet removed), and only that: not a live copy's folder (it is locked), not a user's folder named alike, not
// a killed copy of another target.
TEST_F(FolderCopyTest, AStagedCopyReplacesTheEarlierFolderWholeAndRemovesOnlyItsOwnLeftovers) {
    const fs::path folder = temp.root / "destino";
    const fs::path target = folder / "copia";
    Write(target / "SV-DL-20.gsm", "peca antiga");
    Write(target / "velha.gsm", "so na antiga");
    const auto earlier = Contents(target);
    const std::string killed = Platform::TemporaryName("copia"), live = Platform::TemporaryName("copia");
    const std::string other = Platform::TemporaryName("outra");
    for (const std::string& name : {killed, live, other, std::string(".copia.backup")})
        Write(folder / name / "sub" / "peca.gsm", "deixada");
    const int held = ::open((folder / live).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    {
        Platform::StagedFolder staged;
        std::vector<std::string> leftOut;
        std::string why;
        ASSERT_TRUE(
            Platform::StageFolderCopy(source, target, 1 << 20, Platform::EarlierFolder::Replace, leftOut, staged, why))
            << why;
        EXPECT_EQ(Contents(target), earlier) << "the target is untouched until the copy is placed";
        ASSERT_TRUE(Platform::PlaceStagedFolder(staged, why)) << why;
        EXPECT_EQ(Contents(target), Contents(source));
        ASSERT_TRUE(Platform::TakeBackStagedFolder(staged, why)) << why;
        EXPECT_EQ(Contents(target), earlier);
    }
    EXPECT_EQ(Names(folder), (std::set<std::string>{"copia", live, other, ".copia.backup"}));
    ASSERT_NO_FATAL_FAILURE(CopyOver(target));
    ::close(held);
    EXPECT_EQ(Contents(target), Contents(source));
    EXPECT_EQ(Names(folder), (std::set<std::string>{"copia", live, other, ".copia.backup"}));
    for (const std::string& name : {live, other, std::string(".copia.backup")})
        EXPECT_EQ(TestSupport::ReadFile(folder / name / "sub" / "peca.gsm"), "deixada") << name;
}

// What a journal of the target names (the earlier folder a killed save of a pair left aside, for the recovery to put
// back) passes for no leftover: while the journal stands, the staging's removal of leftovers leaves every folder beside
// the target alone; once it is gone, a killed copy goes.
TEST_F(FolderCopyTest, WhileAJournalOfTheTargetStandsNothingBesideItPassesForALeftover) {
    const fs::path folder = temp.root / "destino";
    const fs::path target = folder / "copia";
    const std::string aside = Platform::TemporaryName("copia");
    Write(folder / aside / "SV-DL-20.gsm", "a peca anterior");
    Write(folder / Platform::JournalName("copia"), "diario");
    Platform::RemoveStagingLeftovers(target);
    EXPECT_EQ(TestSupport::ReadFile(folder / aside / "SV-DL-20.gsm"), "a peca anterior");
    fs::remove(folder / Platform::JournalName("copia"));
    Platform::RemoveStagingLeftovers(target);
    EXPECT_TRUE(Names(folder).empty());
}

// A take-back that cannot be done says so and removes nothing: the folder under the target's name is no longer the copy
// (another program put its own there), so it is not taken out, and the earlier folder waits, whole, where the reason
// says; so does the copy, wherever it was moved.
TEST_F(FolderCopyTest, ATakeBackThatCannotBeDoneSaysWhereTheEarlierFolderIsAndRemovesNothing) {
    const fs::path folder = temp.root / "destino";
    const fs::path target = folder / "copia";
    Write(target / "SV-DL-20.gsm", "peca antiga");
    const auto earlier = Contents(target);
    fs::path aside;
    {
        Platform::StagedFolder staged;
        std::vector<std::string> leftOut;
        std::string why;
        ASSERT_TRUE(
            Platform::StageFolderCopy(source, target, 1 << 20, Platform::EarlierFolder::Replace, leftOut, staged, why))
            << why;
        ASSERT_TRUE(Platform::PlaceStagedFolder(staged, why)) << why;
        aside = folder / staged.aside;
        fs::rename(target, folder / "copia-movida");
        Write(target / "nota.txt", "de outro programa");
        EXPECT_FALSE(Platform::TakeBackStagedFolder(staged, why));
        EXPECT_EQ(why, "a pasta " + target.string() + " não é mais a cópia posta no lugar; a anterior está em " +
                           aside.string());
    }
    EXPECT_EQ(Contents(aside), earlier);
    EXPECT_EQ(TestSupport::ReadFile(target / "nota.txt"), "de outro programa");
    EXPECT_EQ(Contents(folder / "copia-movida"), Contents(source));
    EXPECT_EQ(Names(folder), (std::set<std::string>{"copia", "copia-movida", aside.filename().string()}));
}

// A folder put under the target's name while a copy is staged is someone else's: it stays as it is, with what it
// holds, and the copy is refused (`occupied`) and goes. So is one that stands when the copy is staged where none may
// be replaced. One that appears where none stood, or another put in place of the earlier folder (moved away), is not
// the earlier folder, whether or not one may be replaced.
TEST_F(FolderCopyTest, AFolderPutUnderTheTargetsNameWhileACopyIsStagedIsKeptAndTheCopyRefused) {
    using E = Platform::EarlierFolder;
    const fs::path folder = temp.root / "destino";
    const fs::path target = folder / "copia";
    struct Case {
        const char* what;
        E earlier;
        bool earlierStands; // a folder stands under the target's name when the copy is staged
        bool refusedAtStaging;
    };
    const Case cases[] = {
        {"one may not be replaced, one appears", E::Keep, false, false},
        {"one may not be replaced, one stands", E::Keep, true, true},
        {"none stood, one appears", E::Replace, false, false},
        {"the earlier one moved away, another in its place", E::Replace, true, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.earlierStands)
            Write(target / "SV-DL-20.gsm", "peca antiga");
        {
            Platform::StagedFolder staged;
            std::vector<std::string> leftOut;
            std::string why;
            const bool staging = Platform::StageFolderCopy(source, target, 1 << 20, c.earlier, leftOut, staged, why);
            EXPECT_EQ(staging, !c.refusedAtStaging) << c.what << ": " << why;
            if (staging) {
                if (c.earlierStands)
                    fs::rename(target, folder / "guardada");
                Write(target / "meu.txt", "do usuario");
                EXPECT_FALSE(Platform::PlaceStagedFolder(staged, why)) << c.what;
                EXPECT_TRUE(Platform::TakeBackStagedFolder(staged, why)) << c.what << ": " << why;
            }
            EXPECT_TRUE(staged.occupied) << c.what;
            EXPECT_EQ(why, (staged.earlier < 0
                                ? "já existe a pasta " + target.string()
                                : "a pasta " + target.string() + " não é mais a que estava lá quando a cópia começou") +
                               "; ela não é substituída")
                << c.what;
        }
        const std::set<std::string> left = c.earlierStands && !c.refusedAtStaging
                                               ? std::set<std::string>{"copia", "guardada"}
                                               : std::set<std::string>{"copia"};
        EXPECT_EQ(Names(folder), left) << c.what;
        const std::map<std::string, std::string> earlier = {{"SV-DL-20.gsm", "peca antiga"}};
        const std::map<std::string, std::string> users = {{"meu.txt", "do usuario"}};
        EXPECT_EQ(Contents(target), c.refusedAtStaging ? earlier : users) << c.what;
        if (left.count("guardada") != 0) {
            EXPECT_EQ(Contents(folder / "guardada"), earlier) << c.what;
        }
    }
}

// Where the file system has no RENAME_NOREPLACE, a folder is renamed over an empty folder made first under the new
// name: anything standing there (a file, an empty folder, a folder holding a file) refuses the rename, both entries
// as they were, and nothing else is left; a file is not moved so.
TEST_F(FolderCopyTest, ARenameWithoutTheFlagClaimsTheNameFirstAndReplacesNothing) {
    const fs::path folder = temp.root / "destino";
    struct Case {
        const char* what;
        std::function<void()> plant; // what stands under the new name
        bool fromIsFile;
        bool renamed;
    };
    const Case cases[] = {
        {"nothing there", [] {}, false, true},
        {"a file there", [&] { Write(folder / "para", "do usuario"); }, false, false},
        {"an empty folder there", [&] { fs::create_directories(folder / "para"); }, false, false},
        {"a folder with a file there", [&] { Write(folder / "para" / "meu.txt", "do usuario"); }, false, false},
        {"a file to move", [] {}, true, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        if (c.fromIsFile)
            Write(folder / "de", "arquivo");
        else
            Write(folder / "de" / "peca.gsm", "peca");
        c.plant();
        const auto before = Contents(folder);
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Platform::RenameFolderByClaim(fd, "de", "para"), c.renamed) << c.what;
        ::close(fd);
        const std::map<std::string, std::string> moved = {{"para", "pasta"}, {"para/peca.gsm", "peca"}};
        EXPECT_EQ(Contents(folder), c.renamed ? moved : before) << c.what;
    }
}

// A folder the user may write into but not list (mode 0300) takes a staged copy, new and over an earlier one. Checked
// as a user whom the mode binds.
TEST_F(FolderCopyTest, AStagedCopyGoesIntoAFolderThatMayBeWrittenButNotListed) {
    const fs::path folder = temp.root / "destino";
    fs::create_directories(folder);
    TestSupport::ReachableBy(temp.root, folder);
    // The source readable by that user whatever the umask made it.
    fs::permissions(source, fs::perms(0755));
    for (const auto& e : fs::recursive_directory_iterator(source))
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    std::string why;
    const auto run = TestSupport::RunUnprivileged(
        folder,
        [&] {
            for (const char* name : {"nova", "nova"}) { // the second time over the first
                Platform::StagedFolder staged;
                std::vector<std::string> leftOut;
                std::string fault;
                if (!Platform::StageFolderCopy(source, folder / name, 1 << 20, Platform::EarlierFolder::Replace,
                                               leftOut, staged, fault) ||
                    !Platform::PlaceStagedFolder(staged, fault)) {
                    std::fprintf(stderr, "%s\n", fault.c_str());
                    return false;
                }
            }
            return true;
        },
        why);
    ::chmod(folder.c_str(), 0700);
    if (run == TestSupport::CheckRun::CannotRun)
        GTEST_SKIP() << why;
    EXPECT_EQ(run, TestSupport::CheckRun::Passed);
    EXPECT_EQ(Names(folder), std::set<std::string>{"nova"});
    EXPECT_EQ(Contents(folder / "nova"), Contents(source));
}

} // namespace
