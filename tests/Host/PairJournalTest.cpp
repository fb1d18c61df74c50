// A project file and its library replaced as one pair: what a save killed between its renames left is set right by
// its journal, back to the earlier pair until the new project file stood, forward from then on, also when the
// recovery itself was killed halfway; nothing is touched when what stands does not match the journal (an entry with the
// inode it gives but not the one it marks among them), when the journal is not a whole journal of this pair (a link, a
// FIFO, names outside the pair's own entries, another user's), or while a live save holds it.

#include "platform/PairJournal.hpp"
#include "Support/Files.hpp"
#include "Support/HexText.hpp"
#include "Support/TempEnv.hpp"
#include "Support/Unprivileged.hpp"
#include "platform/SaveNames.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every entry below a folder, hidden ones too, with what it holds (a FIFO or a link named, never read or followed).
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        contents[e.path().lexically_relative(folder).string()] = e.is_symlink()
                                                                     ? "-> " + fs::read_symlink(e.path()).string()
                                                                 : e.is_directory()    ? "pasta"
                                                                 : e.is_regular_file() ? TestSupport::ReadFile(e.path())
                                                                                       : "outro";
    return contents;
}

std::uint64_t Node(const fs::path& entry) {
    struct stat st {};
    return ::lstat(entry.c_str(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
}

Platform::EntryMark Mark(const fs::path& entry) {
    Platform::EntryMark mark;
    const int fd = ::open(entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    EXPECT_TRUE(fd >= 0 && Platform::MarkOfHeld(fd, mark)) << entry;
    ::close(fd);
    return mark;
}

// The mark a journal gives for an earlier entry whose inode `entry` took since (a file system gives a freed inode to
// the next entry made): the inode of `entry` with the times of `times`, never the birth of `entry` itself, which
// a clock tick shared by both would give.
Platform::EntryMark Reused(const fs::path& entry, Platform::EntryMark times) {
    const Platform::EntryMark own = Mark(entry);
    times.node = own.node;
    if (times.born == own.born && times.bornNs == own.bornNs)
        times.born -= 1;
    return times;
}

std::string Text(const Platform::EntryMark& m) {
    return std::to_string(m.node) + " " + std::to_string(m.born) + " " + std::to_string(m.bornNs) + " " +
           std::to_string(m.changed) + " " + std::to_string(m.changedNs);
}

class PairJournalTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    // Where a pair's parts stand when the save (or its recovery) was killed.
    enum class At { Nowhere, Name, Temporary };
    // The earlier project file "antigo" (or none), the new one "novo" under its temporary name or already under the
    // project's; the new library (its part "nova.gsm") and the earlier one ("antiga.gsm") each under the library's
    // name, under its temporary name, or gone. The save as its journal names it.
    Platform::PairSave Pair(bool earlierProject, bool projectStands, At newLibrary, At earlierLibrary) {
        if (earlierProject)
            std::ofstream(project) << "antigo";
        std::ofstream(folder / save.pending) << "novo";
        save.pendingMark = Mark(folder / save.pending);
        if (projectStands)
            fs::rename(folder / save.pending, project);
        const fs::path newAt = newLibrary == At::Name ? library : folder / save.copy;
        fs::create_directories(newAt);
        std::ofstream(newAt / "nova.gsm") << "nova";
        save.copyMark = Mark(newAt);
        if (newLibrary == At::Nowhere)
            fs::remove_all(newAt);
        save.earlierMark = {};
        if (earlierLibrary != At::Nowhere) {
            const fs::path earlierAt = earlierLibrary == At::Name ? library : folder / save.aside;
            fs::create_directories(earlierAt);
            std::ofstream(earlierAt / "antiga.gsm") << "antiga";
            save.earlierMark = Mark(earlierAt);
        }
        return save;
    }
    // The journal written by the host's own writer and let go, as a killed save leaves it.
    void Journal(const Platform::PairSave& pair) {
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Platform::PairJournal journal;
        std::string why;
        EXPECT_TRUE(Platform::WritePairJournal(fd, folder, pair, journal, why)) << why;
        ::close(fd);
    }
    void JournalText(const std::string& text) { std::ofstream(journal, std::ios::binary) << text; }
    // A folder of someone else's.
    static void Stranger(const fs::path& entry) {
        fs::create_directories(entry);
        std::ofstream(entry / "outra.gsm") << "de outra pessoa";
    }
    // The journal in the form the program wrote before marks (inodes alone, no mark of the earlier library).
    static std::string EarlierFormText(const Platform::PairSave& s) {
        return "solvane-par 1\nprojeto " + TestSupport::Hex(s.project) + "\npendente " + TestSupport::Hex(s.pending) +
               " " + std::to_string(s.pendingMark.node) + "\nbiblioteca " + TestSupport::Hex(s.library) + "\ncopia " +
               TestSupport::Hex(s.copy) + " " + std::to_string(s.copyMark.node) + "\nanterior " +
               TestSupport::Hex(s.aside) + "\nfim\n";
    }
    static std::string Text(const Platform::PairSave& s) {
        return "solvane-par 2\nprojeto " + TestSupport::Hex(s.project) + "\npendente " + TestSupport::Hex(s.pending) +
               " " + ::Text(s.pendingMark) + "\nbiblioteca " + TestSupport::Hex(s.library) + "\ncopia " +
               TestSupport::Hex(s.copy) + " " + ::Text(s.copyMark) + "\nanterior " + TestSupport::Hex(s.aside) + " " +
               ::Text(s.earlierMark) + "\nfim\n";
    }
    Platform::PairRecovery Recover(std::string& why) { return Platform::RecoverPairSave(project, library, why); }

    TestSupport::TempEnv temp;
    const fs::path folder = temp.root / "t";
    const fs::path project = folder / "T.json";
    const fs::path library = folder / "T - Biblioteca Inserida";
    const fs::path journal = folder / Platform::JournalName("T - Biblioteca Inserida");
    Platform::PairSave save{"T.json",
                            Platform::TemporaryName("T.json"),
                            {},
                            "T - Biblioteca Inserida",
                            Platform::TemporaryName("T - Biblioteca Inserida"),
                            {},
                            Platform::TemporaryName("T - Biblioteca Inserida"),
                            {}};
};

// Each state a kill can leave (a recovery killed halfway leaves one of them too): the earlier pair stands again until
// the new project file stood, the new pair from then on; the journal and every temporary entry go, nothing else.
TEST_F(PairJournalTest, EveryStateAKillLeavesIsSetRightToAWholePair) {
    using R = Platform::PairRecovery;
    struct Case {
        const char* what;
        bool earlierProject, projectStands;
        At newLibrary, earlierLibrary;
        bool halfRemoved; // the library under a temporary name that goes was partly removed (its part gone)
        R outcome;
        const char* project; // what T.json holds after ("" none)
        const char* part;    // the library's part after ("" no library)
    };
    const Case cases[] = {
        {"nothing moved yet", true, false, At::Temporary, At::Name, false, R::RolledBack, "antigo", "antiga.gsm"},
        {"the earlier library aside", true, false, At::Temporary, At::Temporary, false, R::RolledBack, "antigo",
         "antiga.gsm"},
        {"the new library in place", true, false, At::Name, At::Temporary, false, R::RolledBack, "antigo",
         "antiga.gsm"},
        {"the new library taken out and partly removed", true, false, At::Temporary, At::Name, true, R::RolledBack,
         "antigo", "antiga.gsm"},
        {"a new target, its library in place", false, false, At::Name, At::Nowhere, false, R::RolledBack, "", ""},
        {"a new target whose library the user removed", false, false, At::Nowhere, At::Nowhere, false, R::RolledBack,
         "", ""},
        {"the new project in place", true, true, At::Name, At::Temporary, false, R::RolledForward, "novo", "nova.gsm"},
        {"the earlier library partly removed", true, true, At::Name, At::Temporary, true, R::RolledForward, "novo",
         "nova.gsm"},
        {"the earlier library removed", true, true, At::Name, At::Nowhere, false, R::RolledForward, "novo", "nova.gsm"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Journal(Pair(c.earlierProject, c.projectStands, c.newLibrary, c.earlierLibrary));
        if (c.halfRemoved) {
            const fs::path half = c.projectStands ? folder / save.aside : folder / save.copy;
            fs::remove(half / (c.projectStands ? "antiga.gsm" : "nova.gsm"));
            fs::last_write_time(half, fs::last_write_time(half) - std::chrono::hours(1));
        }
        std::string why;
        EXPECT_EQ(Recover(why), c.outcome) << c.what << ": " << why;
        std::map<std::string, std::string> expected;
        if (*c.project != '\0')
            expected["T.json"] = c.project;
        if (*c.part != '\0') {
            expected["T - Biblioteca Inserida"] = "pasta";
            expected["T - Biblioteca Inserida/" + std::string(c.part)] = fs::path(c.part).stem().string();
        }
        EXPECT_EQ(Contents(folder), expected) << c.what;
        EXPECT_EQ(Recover(why), R::Nothing) << c.what << ": set right once";
    }
}

// What stands does not match the journal: nothing is touched, the journal stays, and the reason ends with where the
// earlier library waits (aside, still under the library's name, nowhere the journal puts it, or none recorded), in
// each branch: the library replaced since the project stood, or a stranger under the library's name while the earlier
// library waits aside, each by a folder of another inode (made while the copy still held its own) and by one that took
// the copy's freed inode (its mark given so by the journal, as the reuse leaves it); a stranger under the earlier
// library's temporary name; a new target's library name taken by the copy's inode.
TEST_F(PairJournalTest, WhatDoesNotMatchTheJournalIsLeftAsItIs) {
    const std::string j = journal.string(), l = library.string(), a = (folder / save.aside).string();
    const std::string notDescribed = "o diário da gravação " + j + " não descreve o que está em ";
    const std::string replaced = "o projeto é o da gravação, mas " + l + " não é a biblioteca gravada com ele";
    const std::string aside = "; a biblioteca anterior está em " + a;
    // The library's name taken by a stranger while the copy stands aside (so never with its inode), the copy gone.
    const auto takeName = [&](Platform::PairSave& s) {
        Stranger(library);
        fs::remove_all(folder / s.copy);
    };
    const auto takeInode = [&](Platform::PairSave& s) {
        takeName(s);
        s.copyMark = Reused(library, s.copyMark);
    };
    struct Case {
        const char* what;
        bool earlierProject, projectStands;
        At earlierLibrary;
        std::function<void(Platform::PairSave&)> plant;
        std::string why;
    };
    const Case cases[] = {
        {"the project stood, its library replaced since", true, true, At::Temporary, takeName, replaced + aside},
        {"the project stood, its library replaced since by the copy's inode", true, true, At::Temporary, takeInode,
         notDescribed + l + aside},
        {"a stranger under the name, the earlier library aside", true, false, At::Temporary, takeName,
         l + " não é a biblioteca gravada com o projeto novo" + aside},
        {"a stranger with the copy's inode under the name, the earlier library aside", true, false, At::Temporary,
         takeInode, notDescribed + l + aside},
        {"a stranger under the earlier library's temporary name, the earlier library not moved", true, false, At::Name,
         [&](auto& s) { Stranger(folder / s.aside); }, notDescribed + a + "; a biblioteca anterior está em " + l},
        {"the project stood, the earlier library removed, the library replaced since", true, true, At::Temporary,
         [&](auto& s) {
             takeName(s);
             fs::remove_all(folder / s.aside);
         },
         replaced + "; a biblioteca anterior não está em " + a + " nem em " + l},
        {"a new target's library name taken by the copy's inode", false, false, At::Nowhere, takeInode,
         notDescribed + l + "; o diário não registra biblioteca anterior"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Platform::PairSave s = Pair(c.earlierProject, c.projectStands, At::Temporary, c.earlierLibrary);
        c.plant(s);
        Journal(s);
        const auto before = Contents(folder);
        std::string why;
        EXPECT_EQ(Recover(why), Platform::PairRecovery::Unclear) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(Contents(folder), before) << c.what;
    }
}

// A recovery that cannot move what it must (the pair's folder closed to writing, as a disk turned read-only) stops
// there, its reason ending with where the earlier library waits: the new library that cannot leave the name, the
// earlier library that cannot return to it. A folder that cannot be listed, where the journal is not read, says that
// the earlier library could not be looked for. Run as a user whom file modes bind.
TEST_F(PairJournalTest, WhatCannotBeMovedOrLookedForStillSaysWhereTheEarlierLibraryWaits) {
    const std::string l = library.string(), a = (folder / save.aside).string();
    struct Case {
        const char* what;
        At newLibrary;
        bool journalRead; // else the journal is a FIFO, never read
        unsigned mode;    // the pair's folder's, while the recovery runs
        std::string starts, ends;
    };
    const Case cases[] = {
        {"the new library cannot leave the name", At::Name, true, 0555,
         "não foi possível retirar a biblioteca nova " + l + ": ", "; a biblioteca anterior está em " + a},
        {"the earlier library cannot return", At::Temporary, true, 0555,
         "não foi possível devolver a biblioteca anterior a " + l + ": ", "; a biblioteca anterior está em " + a},
        {"a folder that cannot be listed", At::Name, false, 0311,
         "o diário da gravação " + journal.string() +
             " não é um arquivo comum; não foi possível procurar a biblioteca "
             "anterior em " +
             folder.string() + ": ",
         ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Platform::PairSave s = Pair(true, false, c.newLibrary, At::Temporary);
        if (c.journalRead) {
            Journal(s);
        } else {
            ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
        }
        TestSupport::ReachableBy(temp.root, folder);
        for (const auto& e : fs::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(e.path().c_str(), TestSupport::UnprivilegedUser(), TestSupport::UnprivilegedGroup()), 0);
        const auto before = Contents(folder);
        const fs::path scratch = temp.root / "usuario";
        fs::create_directories(scratch);
        TestSupport::ReachableBy(temp.root, scratch);
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        std::string cannot;
        const auto run = TestSupport::RunUnprivileged(
            scratch,
            [&] {
                std::string why;
                const bool unclear = Recover(why) == Platform::PairRecovery::Unclear;
                return unclear && ::write(said[1], why.data(), why.size()) == ssize_t(why.size());
            },
            cannot);
        ::close(said[1]);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        std::string why(4096, '\0');
        const ssize_t got = ::read(said[0], why.data(), why.size());
        ::close(said[0]);
        why.resize(got > 0 ? std::size_t(got) : 0);
        ASSERT_NE(run, TestSupport::CheckRun::CannotRun) << cannot;
        EXPECT_EQ(run, TestSupport::CheckRun::Passed) << c.what << ": " << why;
        EXPECT_EQ(why.rfind(c.starts, 0), 0u) << c.what << ": " << why;
        EXPECT_TRUE(why.size() >= c.ends.size() && why.compare(why.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
            << c.what << ": " << why;
        EXPECT_EQ(Contents(folder), before) << c.what;
    }
}

// A journal whose marks do not describe what stands touches nothing, each entry it would move or remove being told by
// more than its inode (which a file system gives again): the library's own inode given as the copy's (a journal
// written by hand, with no times or with the copy's), the copy's inode taken by another folder under the library's
// name, the new project file's by another file under the project's, the earlier library's by another folder under its
// temporary name (each inode given by the journal as its reuse leaves it, with a birth not the entry's own). The reason
// names the entry and where the earlier library waits.
TEST_F(PairJournalTest, AJournalWhoseMarksDoNotDescribeWhatStandsTouchesNothing) {
    const auto another = [](const fs::path& entry, bool folder) {
        fs::remove_all(entry);
        if (folder)
            Stranger(entry);
        else
            std::ofstream(entry) << "outro";
        return entry;
    };
    const std::string inLibrary = "; a biblioteca anterior está em " + library.string();
    const std::string aside = "; a biblioteca anterior está em " + (folder / save.aside).string();
    struct Case {
        const char* what;
        bool projectStands;
        At newLibrary, earlierLibrary;
        std::function<void(Platform::PairSave&)> plant;
        fs::path named;
        std::string where;
    };
    const Case cases[] = {
        {"the library's inode as the copy's, no times", false, At::Nowhere, At::Name,
         [&](auto& s) {
             s.copyMark = {Node(library), 0, 0, 0, 0};
         },
         library, inLibrary},
        {"the library's inode as the copy's, the copy's times", false, At::Nowhere, At::Name,
         [&](auto& s) { s.copyMark = Reused(library, s.copyMark); }, library, inLibrary},
        {"the copy's inode taken under the library's name", false, At::Name, At::Temporary,
         [&](auto& s) { s.copyMark = Reused(another(library, true), s.copyMark); }, library, aside},
        {"the new project file's inode taken under the project's name", true, At::Name, At::Temporary,
         [&](auto& s) { s.pendingMark = Reused(another(project, false), s.pendingMark); }, project, aside},
        {"the earlier library's inode taken under its temporary name", false, At::Name, At::Temporary,
         [&](auto& s) { s.earlierMark = Reused(another(folder / s.aside, true), s.earlierMark); }, folder / save.aside,
         "; a biblioteca anterior não está em " + (folder / save.aside).string() + " nem em " + library.string()},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Platform::PairSave s = Pair(true, c.projectStands, c.newLibrary, c.earlierLibrary);
        c.plant(s);
        Journal(s);
        const auto before = Contents(folder);
        std::string why;
        EXPECT_EQ(Recover(why), Platform::PairRecovery::Unclear) << c.what;
        EXPECT_EQ(why, "o diário da gravação " + journal.string() + " não descreve o que está em " + c.named.string() +
                           c.where)
            << c.what;
        EXPECT_EQ(Contents(folder), before) << c.what;
    }
}

// An entry is told by its inode and birth, whatever changed in it since; by its last change where its mark has no
// birth (a file system that keeps none), and there only where the change counts.
TEST_F(PairJournalTest, AnEntryIsToldByItsBirthOrWhereThereIsNoneByItsLastChange) {
    using M = Platform::MarkMatch;
    const fs::path entry = folder / "pasta";
    fs::create_directories(entry);
    fs::create_directories(folder / "outra");
    const Platform::EntryMark marked = Mark(entry);
    ASSERT_TRUE(marked.born != 0 || marked.bornNs != 0) << "a file system that keeps births";
    Platform::EntryMark unborn = marked, reborn = marked;
    unborn.born = 0;
    unborn.bornNs = 0;
    reborn.bornNs = (reborn.bornNs + 1) % 1000000000;
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto match = [&](const std::string& name, const Platform::EntryMark& mark, bool withChange) {
        return Platform::MatchMark(fd, name, mark, withChange);
    };
    EXPECT_EQ(match("pasta", marked, true), M::Same);
    EXPECT_EQ(match("outra", marked, true), M::Other);
    EXPECT_EQ(match("nada", marked, true), M::Absent);
    EXPECT_EQ(match("pasta", Platform::EntryMark{}, true), M::Other) << "nothing marked";
    EXPECT_EQ(match("pasta", reborn, false), M::Doubtful) << "the inode born again";
    EXPECT_EQ(match("pasta", unborn, true), M::Same);

    std::ofstream(entry / "nova.gsm") << "nova";
    fs::last_write_time(entry, fs::last_write_time(entry) - std::chrono::hours(1));
    EXPECT_EQ(match("pasta", marked, true), M::Same) << "its birth tells it";
    EXPECT_EQ(match("pasta", unborn, true), M::Doubtful) << "changed since";
    EXPECT_EQ(match("pasta", unborn, false), M::Same) << "where the change does not count";
    ::close(fd);
}

// A journal that is not a whole journal of this pair touches nothing: a link (to a file outside, never followed), a
// FIFO (never waited on), a folder, another user's file, one naming entries that are not the pair's own temporaries
// (a path outside, a user's folder, another folder's library), one of another project sharing the library's name,
// or text that does not read; while a live save holds it, it is busy. One cut short as it was written (its save moved
// nothing) goes, alone. Each reason ends with where the earlier library waits: by its mark where the journal names
// this pair's entries, else among the hidden folders of the library's saves.
TEST_F(PairJournalTest, AJournalThatIsNotAWholeJournalOfThisPairTouchesNothing) {
    using R = Platform::PairRecovery;
    const fs::path outside = temp.root / "fora";
    fs::create_directories(outside / "pasta");
    std::ofstream(outside / "alheio.txt") << "alheio";
    const auto outsideBefore = Contents(outside);
    const auto with = [&](auto change) {
        Platform::PairSave s = save;
        change(s);
        return Text(s);
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
        R outcome;
    };
    std::vector<Case> cases = {
        {"a link to a file outside", [&] { fs::create_symlink(outside / "alheio.txt", journal); }, R::Unclear},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }, R::Unclear},
        {"a folder", [&] { fs::create_directories(journal); }, R::Unclear},
        {"a copy outside", [&] { JournalText(with([&](auto& s) { s.copy = "../fora/pasta"; })); }, R::Unclear},
        {"a user's folder aside", [&] { JournalText(with([](auto& s) { s.aside = "Minha pasta"; })); }, R::Unclear},
        {"a project outside", [&] { JournalText(with([](auto& s) { s.project = "../T.json"; })); }, R::Unclear},
        {"another folder's library",
         [&] { JournalText(with([](auto& s) { s.library = "Outra - Biblioteca Inserida"; })); }, R::Unclear},
        {"another project sharing the library",
         [&] {
             JournalText(with([](auto& s) {
                 s.project = "T.xml";
                 s.pending = Platform::TemporaryName("T.xml");
             }));
         },
         R::Unclear},
        {"text that does not read", [&] { JournalText("solvane-par 1\nprojeto zz\nfim\n"); }, R::Unclear},
        {"held by a live save", [&] { JournalText(Text(save)); }, R::Busy},
        {"cut short as it was written", [&] { JournalText(Text(save).substr(0, 60)); }, R::Nothing},
    };
    if (::geteuid() == 0) // only the superuser can give a file to another user
        cases.push_back({"another user's",
                         [&] {
                             JournalText(Text(save));
                             ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
                         },
                         R::Unclear});
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        save = Pair(true, false, At::Name, At::Temporary); // a kill with the new library in place
        c.plant();
        const int live = c.outcome == R::Busy ? ::open(journal.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (live >= 0) {
            ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);
        }
        auto before = Contents(folder);
        std::string why;
        EXPECT_EQ(Recover(why), c.outcome) << c.what << ": " << why;
        if (live >= 0)
            ::close(live);
        if (c.outcome == R::Nothing)
            before.erase(journal.filename().string());
        EXPECT_EQ(Contents(folder), before) << c.what;
        EXPECT_TRUE(Contents(outside) == outsideBefore) << c.what;
        if (c.outcome == R::Unclear) {
            const std::string where = " está em " + (folder / save.aside).string();
            EXPECT_TRUE(why.size() > where.size() && why.compare(why.size() - where.size(), where.size(), where) == 0)
                << c.what << ": " << why;
        }
    }
}

// A journal of the earlier form (inodes alone, which a file system gives again) is never acted on, and says so: it was
// written by an earlier version. Its reason says where its save put the earlier library, when that folder stands;
// a text of that form that does not read, among the hidden folders of the library's saves (none, one or several).
TEST_F(PairJournalTest, AJournalOfTheEarlierFormSaysSoAndWhereTheEarlierLibraryWaits) {
    const std::string a = (folder / save.aside).string(), c = (folder / save.copy).string();
    const std::string earlier = "o diário da gravação " + journal.string() +
                                " foi escrito por uma versão anterior do solvane e não é seguido; ";
    struct Case {
        const char* what;
        At newLibrary, earlierLibrary;
        bool reads;
        std::string why;
    };
    const Case cases[] = {
        {"killed with the new library in place", At::Name, At::Temporary, true,
         earlier + "a biblioteca anterior está em " + a},
        {"killed before the earlier library moved", At::Temporary, At::Name, true,
         earlier + "a biblioteca anterior não está em " + a},
        {"a text that does not read, no hidden folder", At::Name, At::Name, false,
         earlier + "nenhuma pasta oculta guarda uma biblioteca anterior"},
        {"a text that does not read, one hidden folder", At::Name, At::Temporary, false,
         earlier + "se a gravação moveu a biblioteca anterior, ela está em " + a},
        {"a text that does not read, two hidden folders", At::Temporary, At::Temporary, false,
         earlier + "se a gravação moveu a biblioteca anterior, ela está em " + std::min(a, c) + " ou em " +
             std::max(a, c)},
    };
    for (const Case& k : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Both under the library's name: the earlier library stands there, the copy was never made.
        const bool both = k.newLibrary == At::Name && k.earlierLibrary == At::Name;
        const Platform::PairSave s = Pair(true, false, both ? At::Nowhere : k.newLibrary, k.earlierLibrary);
        JournalText(k.reads ? EarlierFormText(s) : "solvane-par 1\nprojeto zz\nfim\n");
        const auto before = Contents(folder);
        std::string why;
        EXPECT_EQ(Recover(why), Platform::PairRecovery::Unclear) << k.what;
        EXPECT_EQ(why, k.why) << k.what;
        EXPECT_EQ(Contents(folder), before) << k.what;
    }
}

} // namespace
