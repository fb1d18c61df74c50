// A project file and its library replaced as one pair: what a save killed between its renames left is set right by
// its journal, back to the earlier pair until the new project file stood, forward from then on, also when the
// recovery itself was killed halfway; nothing is touched when what stands does not match the journal (an entry with the
// inode it gives but not the one it marks among them), when the journal is not a whole journal of this pair (a link, a
// FIFO, names outside the pair's own entries, another user's), or while a live save holds it.

#include "platform/PairJournal.hpp"
#include "Support/Files.hpp"
#include "Support/HexText.hpp"
#include "Support/TempEnv.hpp"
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

// What stands does not match the journal (the library replaced since the project stood; a stranger under the
// library's name while the earlier one waits aside): nothing is touched, the journal stays, and the reason names the
// earlier library's place.
TEST_F(PairJournalTest, WhatDoesNotMatchTheJournalIsLeftAsItIs) {
    struct Case {
        const char* what;
        bool projectStands;
    };
    for (const Case& c : {Case{"the project stood, its library replaced since", true},
                          Case{"a stranger under the name, the earlier library aside", false}}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Journal(Pair(true, c.projectStands, At::Nowhere, At::Temporary));
        fs::create_directories(library);
        std::ofstream(library / "outra.gsm") << "de outra pessoa";
        const auto before = Contents(folder);
        std::string why;
        EXPECT_EQ(Recover(why), Platform::PairRecovery::Unclear) << c.what;
        EXPECT_NE(why.find((folder / save.aside).string()), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(Contents(folder), before) << c.what;
    }
}

// A journal whose marks do not describe what stands touches nothing, each entry it would move or remove being told by
// more than its inode (which a file system gives again): the library's own inode given as the copy's (a journal
// written by hand, with no times or with the copy's), the copy's inode taken by another folder under the library's
// name, the new project file's by another file under the project's, the earlier library's by another folder under its
// temporary name. The reason names the entry.
TEST_F(PairJournalTest, AJournalWhoseMarksDoNotDescribeWhatStandsTouchesNothing) {
    const auto another = [](const fs::path& entry, bool folder) {
        fs::remove_all(entry);
        if (folder) {
            fs::create_directories(entry);
            std::ofstream(entry / "outra.gsm") << "de outra pessoa";
        } else {
            std::ofstream(entry) << "outro";
        }
        return Node(entry);
    };
    struct Case {
        const char* what;
        bool projectStands;
        At newLibrary, earlierLibrary;
        std::function<void(Platform::PairSave&)> plant;
        fs::path named;
    };
    const Case cases[] = {
        {"the library's inode as the copy's, no times", false, At::Nowhere, At::Name,
         [&](auto& s) {
             s.copyMark = {Node(library), 0, 0, 0, 0};
         },
         library},
        {"the library's inode as the copy's, the copy's times", false, At::Nowhere, At::Name,
         [&](auto& s) { s.copyMark.node = Node(library); }, library},
        {"the copy's inode taken under the library's name", false, At::Name, At::Temporary,
         [&](auto& s) { s.copyMark.node = another(library, true); }, library},
        {"the new project file's inode taken under the project's name", true, At::Name, At::Temporary,
         [&](auto& s) { s.pendingMark.node = another(project, false); }, project},
        {"the earlier library's inode taken under its temporary name", false, At::Name, At::Temporary,
         [&](auto& s) { s.earlierMark.node = another(folder / s.aside, true); }, folder / save.aside},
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
        EXPECT_EQ(why, "o diário da gravação " + journal.string() + " não descreve o que está em " + c.named.string())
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
// nothing) goes, alone.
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
    }
}

} // namespace
