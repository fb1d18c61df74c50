#include "Support/EnvironmentGuard.hpp"
#include "Support/TempEnv.hpp"
#include "api/PlatformFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(PrivateTemporaryFolder, IsCreatedInsideTmpdirClosedToOthers) {
    TestSupport::TempEnv temp;
    std::filesystem::path folder;
    std::string error;
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error)) << error;
    EXPECT_EQ(folder, temp.PrivateFolder());
    EXPECT_EQ(ModeOf(folder), 0700u);

    std::filesystem::path logs;
    ASSERT_TRUE(Platform::PrivateTemporarySubfolder("Solvane/calculo", logs, error)) << error;
    EXPECT_EQ(logs, folder / "Solvane" / "calculo");
    EXPECT_EQ(ModeOf(folder / "Solvane"), 0700u);
    EXPECT_EQ(ModeOf(logs), 0700u);
}

TEST(PrivateTemporaryFolder, ClosesAWidenedFolderOfTheUser) {
    TestSupport::TempEnv temp;
    std::filesystem::create_directory(temp.PrivateFolder());
    ::chmod(temp.PrivateFolder().c_str(), 0777);
    std::filesystem::path folder;
    std::string error;
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error)) << error;
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(PrivateTemporaryFolder, RefusesLinksFilesAndEscapes) {
    TestSupport::TempEnv temp;
    std::filesystem::create_directory(temp.root / "elsewhere");
    std::filesystem::create_directory_symlink(temp.root / "elsewhere", temp.PrivateFolder());
    std::filesystem::path folder;
    std::string error;
    EXPECT_FALSE(Platform::PrivateTemporaryFolder(folder, error));
    EXPECT_FALSE(error.empty());

    std::filesystem::remove(temp.PrivateFolder());
    std::ofstream(temp.PrivateFolder()) << "x";
    EXPECT_FALSE(Platform::PrivateTemporaryFolder(folder, error));

    std::filesystem::remove(temp.PrivateFolder());
    EXPECT_FALSE(Platform::PrivateTemporarySubfolder("../escape", folder, error));
    EXPECT_FALSE(Platform::PrivateTemporarySubfolder("/etc", folder, error));
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error));
    std::filesystem::create_directory_symlink(temp.root / "elsewhere", folder / "Solvane");
    EXPECT_FALSE(Platform::PrivateTemporarySubfolder("Solvane", folder, error));
}

// In a shared sticky folder (as /tmp or /var/tmp) another user's folder, a link or a file got the private folder's name
// first: every use of it (the calculation's working folder among them) is refused, naming it and saying what to do, and
// nothing is taken over.
TEST(PrivateTemporaryFolder, RefusesAFolderOfAnotherUser) {
    TestSupport::TempEnv temp;
    TestSupport::EnvironmentGuard environment;
    const auto shared = temp.root / "compartilhada";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    environment.Set("TMPDIR", shared.c_str());
    const auto own = shared / ("solvane-" + std::to_string(::geteuid()));
    const std::string advice = "; aponte TMPDIR para uma pasta só sua";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string error;
    };
    std::vector<Case> cases = {
        {"a link", [&] { std::filesystem::create_directory_symlink(temp.root, own); },
         "não é uma pasta privada (é um link ou um arquivo): " + own.string() + advice},
        {"a file", [&] { std::ofstream(own) << "x"; },
         "não é uma pasta privada (é um link ou um arquivo): " + own.string() + advice},
    };
    if (::geteuid() == 0) // only root can hand a folder to another user
        cases.push_back({"another user's folder, left open to everyone",
                         [&] {
                             std::filesystem::create_directory(own);
                             ::chmod(own.c_str(), 0777);
                             ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
                         },
                         "a pasta pertence a outro usuário: " + own.string() + advice});
    for (const Case& c : cases) {
        std::filesystem::remove_all(own);
        c.plant();
        const std::filesystem::file_status before = std::filesystem::symlink_status(own);
        std::filesystem::path folder;
        std::string small, large, calculation;
        EXPECT_FALSE(Platform::PrivateTemporaryFolder(folder, small)) << c.what;
        EXPECT_FALSE(Platform::PrivateLargeTemporaryFolder(folder, large)) << c.what;
        EXPECT_FALSE(Platform::PrivateLargeTemporarySubfolder("Solvane/calculo", folder, calculation)) << c.what;
        EXPECT_EQ(small, c.error) << c.what;
        EXPECT_EQ(large, c.error) << c.what;
        EXPECT_EQ(calculation, c.error) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(own).type(), before.type()) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(own).permissions(), before.permissions()) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(temp.root / "Solvane")) << "the link never followed";
}

TEST(PrivateTemporaryFolder, RuntimeFolderIsUsedOnlyWhenItIsTheUsersOwn) {
    TestSupport::TempEnv temp;
    auto runtime = temp.root / "run-user";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::filesystem::path folder;
    std::string error;
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error)) << error;
    EXPECT_EQ(folder.parent_path(), runtime);

    // A runtime folder that is gone, or (after su) another user's: the temporary folder takes over.
    ::setenv("XDG_RUNTIME_DIR", (temp.root / "missing").c_str(), 1);
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error)) << error;
    EXPECT_EQ(folder, temp.PrivateFolder());
    if (::geteuid() == 0) {
        std::filesystem::remove_all(runtime / ("solvane-" + std::to_string(::geteuid())));
        ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error)) << error;
        EXPECT_EQ(folder, temp.PrivateFolder());
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(PrivateTemporaryFolder, LargeFilesGoToTmpdirOrVarTmpNeverToTheRuntimeFolder) {
    TestSupport::TempEnv temp;
    TestSupport::EnvironmentGuard environment;
    const auto runtime = temp.root / "run-user";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    environment.Set("XDG_RUNTIME_DIR", runtime.c_str());
    std::filesystem::path small, large;
    std::string error;
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(small, error)) << error;
    EXPECT_EQ(small.parent_path(), runtime);
    ASSERT_TRUE(Platform::PrivateLargeTemporarySubfolder("Solvane/calculo", large, error)) << error;
    EXPECT_EQ(large, temp.PrivateFolder() / "Solvane" / "calculo");
    for (const auto& level : {temp.PrivateFolder(), temp.PrivateFolder() / "Solvane", large})
        EXPECT_EQ(ModeOf(level), 0700u) << level;

    // The same checks as the small files' folder: a link in its place is refused, so is a way out of it.
    std::filesystem::remove_all(temp.PrivateFolder());
    std::filesystem::create_directory(temp.root / "elsewhere");
    std::filesystem::create_directory_symlink(temp.root / "elsewhere", temp.PrivateFolder());
    EXPECT_FALSE(Platform::PrivateLargeTemporaryFolder(large, error));
    EXPECT_FALSE(Platform::PrivateLargeTemporarySubfolder("../fora", large, error));
    std::filesystem::remove(temp.PrivateFolder());
    environment.Set("TMPDIR", (temp.root / "missing").c_str());
    EXPECT_FALSE(Platform::PrivateLargeTemporaryFolder(large, error));

    // Without TMPDIR: /var/tmp, the place for larger temporary files, not the runtime folder.
    struct stat st {};
    if (::stat("/var/tmp", &st) != 0 || !S_ISDIR(st.st_mode))
        GTEST_SKIP() << "no /var/tmp here";
    const std::filesystem::path own = "/var/tmp/solvane-" + std::to_string(::geteuid());
    const bool existed = std::filesystem::exists(own);
    environment.Set("TMPDIR", nullptr);
    ASSERT_TRUE(Platform::PrivateLargeTemporaryFolder(large, error)) << error;
    EXPECT_EQ(large, own);
    std::error_code ec;
    if (!existed)
        std::filesystem::remove(own, ec);
}

// A folder in which another user may rename the private folder, and put one of their own in its place, is refused
// as TMPDIR, naming it (and the folder above it that is open); a sticky one, where only an entry's owner renames it, is
// taken. A runtime folder inside such a folder gives way to TMPDIR. A refused folder gets nothing created in it.
TEST(PrivateTemporaryFolder, RefusesAFolderOthersMayRenameItIn) {
    TestSupport::TempEnv temp;
    TestSupport::EnvironmentGuard environment;
    const auto open = temp.root / "aberta", deep = open / "funda", link = temp.root / "atalho";
    std::filesystem::create_directories(deep);
    std::filesystem::create_directory_symlink(deep, link);
    const std::string openToOthers = "pode ser alterada por outros usuários (sem o bit sticky), que poderiam trocar a "
                                     "pasta privada do Solvane; aponte TMPDIR para uma pasta só sua";
    const std::string ofAnother = "pertence a outro usuário, que poderia trocar a pasta privada do Solvane; aponte "
                                  "TMPDIR para uma pasta só sua";
    struct Case {
        const char* name;
        mode_t mode; // of "aberta"
        bool anotherUser;
        std::filesystem::path tmpdir;
        std::string error; // empty: taken
    };
    const Case cases[] = {
        {"writable by all", 0777, false, open, "pasta temporária insegura " + open.string() + ": " + openToOthers},
        {"writable by its group", 0770, false, open,
         "pasta temporária insegura " + open.string() + ": " + openToOthers},
        {"below one writable by all", 0777, false, deep,
         "pasta temporária insegura " + deep.string() + ": a pasta acima dela, " + open.string() + ", " + openToOthers},
        {"through a link, below one writable by all", 0757, false, link,
         "pasta temporária insegura " + deep.string() + ": a pasta acima dela, " + open.string() + ", " + openToOthers},
        {"another user's", 0755, true, open, "pasta temporária insegura " + open.string() + ": " + ofAnother},
        {"sticky", 01777, false, open, ""},
        {"below a sticky one, through a link", 01777, false, link, ""},
    };
    const std::string own = "solvane-" + std::to_string(::geteuid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUser && ::geteuid() != 0)
            continue; // only root can hand a folder to another user
        ASSERT_EQ(::chown(open.c_str(), c.anotherUser ? 65534 : ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(open.c_str(), c.mode), 0);
        environment.Set("TMPDIR", c.tmpdir.c_str());
        const std::filesystem::path resolved = std::filesystem::canonical(c.tmpdir);
        std::filesystem::path small, large;
        std::string smallError, largeError;
        const bool smallTaken = Platform::PrivateTemporarySubfolder("Solvane", small, smallError);
        const bool largeTaken = Platform::PrivateLargeTemporarySubfolder("Solvane/calculo", large, largeError);
        if (c.error.empty()) {
            EXPECT_TRUE(smallTaken) << smallError;
            EXPECT_TRUE(largeTaken) << largeError;
            EXPECT_EQ(small, resolved / own / "Solvane");
            EXPECT_EQ(large, resolved / own / "Solvane" / "calculo");
        } else {
            EXPECT_FALSE(smallTaken);
            EXPECT_FALSE(largeTaken);
            EXPECT_EQ(smallError, c.error);
            EXPECT_EQ(largeError, c.error);
            EXPECT_FALSE(std::filesystem::exists(resolved / own));
        }
        std::filesystem::remove_all(resolved / own);
    }

    // The session's runtime folder, the user's own but inside a folder open to all, gives way to TMPDIR.
    ASSERT_EQ(::chown(open.c_str(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(deep.c_str(), 0700), 0);
    environment.Set("TMPDIR", temp.root.c_str());
    environment.Set("XDG_RUNTIME_DIR", deep.c_str());
    std::filesystem::path folder;
    std::string error;
    ASSERT_TRUE(Platform::PrivateTemporaryFolder(folder, error)) << error;
    EXPECT_EQ(folder, temp.PrivateFolder());
    EXPECT_FALSE(std::filesystem::exists(deep / own));
}

TEST(PrivateTemporaryFolder, MissingTmpdirFails) {
    TestSupport::TempEnv temp;
    ::setenv("TMPDIR", (temp.root / "missing").c_str(), 1);
    std::filesystem::path folder;
    std::string error;
    EXPECT_FALSE(Platform::PrivateTemporaryFolder(folder, error));
}

TEST(WriteFileNoFollow, AppendsTruncatesAndRefusesLinks) {
    TestSupport::TempEnv temp;
    auto file = temp.root / "log.txt";
    std::string error;
    ASSERT_TRUE(Platform::WriteFileNoFollow(file, "a\n", Platform::WriteMode::Append, error)) << error;
    ASSERT_TRUE(Platform::WriteFileNoFollow(file, "b\n", Platform::WriteMode::Append, error));
    EXPECT_EQ(ModeOf(file), 0600u);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "a\nb\n");
    ASSERT_TRUE(Platform::WriteFileNoFollow(file, "c\n", Platform::WriteMode::Truncate, error));
    EXPECT_EQ(std::filesystem::file_size(file), 2u);

    auto target = temp.root / "target.txt";
    std::ofstream(target) << "keep";
    auto link = temp.root / "link.txt";
    std::filesystem::create_symlink(target, link);
    EXPECT_FALSE(Platform::WriteFileNoFollow(link, "evil", Platform::WriteMode::Truncate, error));
    EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

TEST(PrivateFiles, FifosDevicesAndHardLinksAreRefusedWithoutWaiting) {
    TestSupport::TempEnv temp;
    const auto fifo = temp.root / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto shared = temp.root / "shared.txt";
    std::ofstream(shared) << "keep";
    const auto hardLink = temp.root / "hard.txt";
    std::filesystem::create_hard_link(shared, hardLink);
    const auto symbolic = temp.root / "link.txt";
    std::filesystem::create_symlink(shared, symbolic);
    std::string error;
    // A device node of the test's own where the system allows one: a faulty write never reaches a real device.
    auto device = temp.root / "nulo";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        device = fifo;
    for (const auto& path : {fifo, hardLink, device}) {
        for (auto mode : {Platform::WriteMode::Truncate, Platform::WriteMode::Append})
            EXPECT_FALSE(Platform::WriteFileNoFollow(path, "x", mode, error)) << path;
    }
    EXPECT_EQ(std::filesystem::file_size(shared), 4u);

    std::string bytes = "old";
    for (const auto& path : {fifo, symbolic, std::filesystem::path("/dev/zero"), temp.root})
        EXPECT_FALSE(Platform::ReadFileNoFollow(path, bytes, 1 << 20, error)) << path;
    EXPECT_FALSE(Platform::ReadFileNoFollow(shared, bytes, 3, error));
    EXPECT_NE(error.find("grande demais"), std::string::npos) << error;
    ASSERT_TRUE(Platform::ReadFileNoFollow(shared, bytes, 4, error)) << error;
    EXPECT_EQ(bytes, "keep");
}

TEST(FolderLock, OneHolderAtATimeUntilReleased) {
    TestSupport::TempEnv temp;
    std::string error;
    Platform::FolderLock first;
    Platform::FolderLock second;
    ASSERT_EQ(Platform::LockFolder(temp.root, first, error), Platform::LockOutcome::Locked) << error;
    EXPECT_EQ(Platform::LockFolder(temp.root, second, error), Platform::LockOutcome::Busy);
    {
        Platform::FolderLock moved = std::move(first);
        EXPECT_EQ(Platform::LockFolder(temp.root, second, error), Platform::LockOutcome::Busy);
    }
    EXPECT_EQ(Platform::LockFolder(temp.root, second, error), Platform::LockOutcome::Locked) << error;
    EXPECT_EQ(Platform::LockFolder(temp.root / "missing", first, error), Platform::LockOutcome::Failed);
    // A link in place of the folder is never followed.
    std::filesystem::create_directory_symlink(temp.root, temp.root / "link");
    EXPECT_EQ(Platform::LockFolder(temp.root / "link", first, error), Platform::LockOutcome::Failed);
}

} // namespace
