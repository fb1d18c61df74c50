// A project file and its library replaced as one pair: what a save killed between its renames left is set right by
// its journal, back to the earlier pair until the new project file stood, forward from then on, also when the
// recovery itself was killed halfway; nothing is touched when what stands does not match the journal, when the
// journal is not a whole journal of this pair (a link, a FIFO, names outside the pair's own entries, another user's),
// or while a live save holds it.

#include "platform/PairJournal.hpp"
#include "Support/Files.hpp"
#include "Support/TempEnv.hpp"
#include "platform/SaveNames.hpp"

#include <gtest/gtest.h>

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

std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes)
        text += std::string{Digits[c >> 4], Digits[c & 0xF]};
    return text;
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
        save.pendingNode = Node(folder / save.pending);
        if (projectStands)
            fs::rename(folder / save.pending, project);
        const fs::path newAt = newLibrary == At::Name ? library : folder / save.copy;
        fs::create_directories(newAt);
        std::ofstream(newAt / "nova.gsm") << "nova";
        save.copyNode = Node(newAt);
        if (newLibrary == At::Nowhere)
            fs::remove_all(newAt);
        if (earlierLibrary != At::Nowhere) {
            const fs::path earlierAt = earlierLibrary == At::Name ? library : folder / save.aside;
            fs::create_directories(earlierAt);
            std::ofstream(earlierAt / "antiga.gsm") << "antiga";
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
        return "solvane-par 1\nprojeto " + Hex(s.project) + "\npendente " + Hex(s.pending) + " " +
               std::to_string(s.pendingNode) + "\nbiblioteca " + Hex(s.library) + "\ncopia " + Hex(s.copy) + " " +
               std::to_string(s.copyNode) + "\nanterior " + Hex(s.aside) + "\nfim\n";
    }
    Platform::PairRecovery Recover(std::string& why) { return Platform::RecoverPairSave(project, library, why); }

    TestSupport::TempEnv temp;
    const fs::path folder = temp.root / "t";
    const fs::path project = folder / "T.json";
    const fs::path library = folder / "T - Biblioteca Inserida";
    const fs::path journal = folder / Platform::JournalName("T - Biblioteca Inserida");
    Platform::PairSave save{"T.json",
                            Platform::TemporaryName("T.json"),
                            0,
                            "T - Biblioteca Inserida",
                            Platform::TemporaryName("T - Biblioteca Inserida"),
                            0,
                            Platform::TemporaryName("T - Biblioteca Inserida")};
};

// Each state a kill can leave (a recovery killed halfway leaves one of them too): the earlier pair stands again until
// the new project file stood, the new pair from then on; the journal and every temporary entry go, nothing else.
TEST_F(PairJournalTest, EveryStateAKillLeavesIsSetRightToAWholePair) {
    using R = Platform::PairRecovery;
    struct Case {
        const char* what;
        bool earlierProject, projectStands;
        At newLibrary, earlierLibrary;
        R outcome;
        const char* project; // what T.json holds after ("" none)
        const char* part;    // the library's part after ("" no library)
    };
    const Case cases[] = {
        {"nothing moved yet", true, false, At::Temporary, At::Name, R::RolledBack, "antigo", "antiga.gsm"},
        {"the earlier library aside", true, false, At::Temporary, At::Temporary, R::RolledBack, "antigo", "antiga.gsm"},
        {"the new library in place", true, false, At::Name, At::Temporary, R::RolledBack, "antigo", "antiga.gsm"},
        {"a new target, its library in place", false, false, At::Name, At::Nowhere, R::RolledBack, "", ""},
        {"a new target whose library the user removed", false, false, At::Nowhere, At::Nowhere, R::RolledBack, "", ""},
        {"the new project in place", true, true, At::Name, At::Temporary, R::RolledForward, "novo", "nova.gsm"},
        {"the earlier library removed", true, true, At::Name, At::Nowhere, R::RolledForward, "novo", "nova.gsm"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Journal(Pair(c.earlierProject, c.projectStands, c.newLibrary, c.earlierLibrary));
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
