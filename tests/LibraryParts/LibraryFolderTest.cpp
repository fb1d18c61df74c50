#include "LibraryParts/LibraryFolder.hpp"

#include "LibraryTestFixture.hpp"

#include "api/Library.hpp"

#include <fstream>
#include <unistd.h>

namespace Kandelor::Archicad {
namespace {

using Testing::LibraryTest;
using LibraryFolderTest = LibraryTest;

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST_F(LibraryFolderTest, NewProjectGetsTheFolderOnce) {
    ASSERT_EQ(EnsureAddOnLibraryLoaded(), NoError);
    EXPECT_TRUE(std::filesystem::is_directory(LibraryFolder()));
    ASSERT_EQ(EnsureAddOnLibraryLoaded(), NoError);
    IO::Location location;
    ASSERT_EQ(OpenAddOnLibraryFolder(location), NoError);
    EXPECT_EQ(location, IO::Location(LibraryFolder()));
    EXPECT_EQ(Host::Fixture::LibraryFolders(), std::vector<std::filesystem::path>{LibraryFolder()});
}

TEST_F(LibraryFolderTest, LocationWithoutTouchingTheDisk) {
    IO::Location location;
    ASSERT_EQ(AddOnLibraryFolder(location), NoError);
    EXPECT_EQ(location, IO::Location(LibraryFolder()));
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder()));
}

TEST_F(LibraryFolderTest, UnwritableFolderIsAGeneralError) {
    // A regular file where a folder is needed: no rights let anyone create a folder there, root included.
    const std::filesystem::path blocker = env.root / "arquivo";
    std::ofstream(blocker) << "x";
    struct Case {
        const char* name;
        bool link; // the folder is a link to a path under the regular file, else the regular file itself
    };
    for (const Case& c :
         {Case{"the folder's name is taken by a file", false}, Case{"the folder's parent is a file", true}}) {
        SCOPED_TRACE(c.name);
        if (c.link)
            std::filesystem::create_symlink(blocker / "Solvane Library", LibraryFolder());
        else
            std::ofstream(LibraryFolder()) << "x";
        EXPECT_EQ(EnsureAddOnLibraryLoaded(), APIERR_GENERAL);
        IO::Location location;
        EXPECT_EQ(OpenAddOnLibraryFolder(location), APIERR_GENERAL);
        EXPECT_TRUE(Host::Fixture::LibraryFolders().empty());
        EXPECT_FALSE(std::filesystem::is_directory(LibraryFolder()));
        std::filesystem::remove(LibraryFolder());
    }

    // A folder without write permission, where permissions bind (they do not for root).
    std::filesystem::create_directories(LibraryFolder());
    std::filesystem::permissions(LibraryFolder(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(LibraryFolder().c_str(), W_OK) != 0) {
        EXPECT_EQ(EnsureAddOnLibraryLoaded(), APIERR_GENERAL);
        EXPECT_TRUE(Host::Fixture::LibraryFolders().empty());
    }
    std::filesystem::permissions(LibraryFolder(), std::filesystem::perms::owner_all);
}

TEST_F(LibraryFolderTest, HostFailuresPassThrough) {
    Host::Fixture::SwitchOff("HostGetLibraries");
    EXPECT_EQ(EnsureAddOnLibraryLoaded(), APIERR_NOTOFFERED);
}

TEST_F(LibraryFolderTest, LegacyFolderIsRenamedAndTheProjectSwitched) {
    const std::filesystem::path legacy = special / "Kandelor Library";
    std::filesystem::create_directories(legacy);
    const std::filesystem::path other = env.root / "outra";
    std::filesystem::create_directories(other);
    GS::Array<API_LibraryInfo> list;
    list.push_back({IO::Location(other)});
    list.push_back({IO::Location(legacy)});
    list.push_back({IO::Location(special / "x" / "Kandelor Library")}); // a second legacy entry, missing on disk
    ASSERT_EQ(HostSetLibraries(list), NoError);

    EXPECT_EQ(OnProjectEvent(4), NoError);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::is_directory(LibraryFolder()));
    EXPECT_EQ(Host::Fixture::LibraryFolders(), (std::vector<std::filesystem::path>{other, LibraryFolder()}));
    const std::vector<std::string> expected = {"Solvane: biblioteca: pasta renomeada para " + Utf8(LibraryFolder()),
                                               "Solvane: biblioteca: o projeto passou a usar " + Utf8(LibraryFolder()) +
                                                   " no lugar de Kandelor Library"};
    EXPECT_EQ(ReportTexts(), expected);

    // Repeatable: nothing left to do.
    Host::Fixture::ClearReport();
    MigrateLibraryFolder();
    EXPECT_TRUE(ReportTexts().empty());
}

TEST_F(LibraryFolderTest, BothFoldersOnDiskLeaveEverythingAlone) {
    const std::filesystem::path legacy = special / "Kandelor Library";
    std::filesystem::create_directories(legacy);
    std::filesystem::create_directories(LibraryFolder());
    GS::Array<API_LibraryInfo> list;
    list.push_back({IO::Location(legacy)});
    ASSERT_EQ(HostSetLibraries(list), NoError);
    MigrateLibraryFolder();
    EXPECT_TRUE(std::filesystem::exists(legacy));
    EXPECT_EQ(Host::Fixture::LibraryFolders(), std::vector<std::filesystem::path>{legacy});
    EXPECT_TRUE(ReportTexts().empty());
}

TEST_F(LibraryFolderTest, LegacyEntriesDroppedWhenTheNewFolderIsListed) {
    std::filesystem::create_directories(LibraryFolder());
    GS::Array<API_LibraryInfo> list;
    list.push_back({IO::Location(special / "a" / "Kandelor Library")});
    list.push_back({IO::Location(LibraryFolder())});
    list.push_back({IO::Location(special / "b" / "Kandelor Library")});
    list.push_back({IO::Location(special / "c" / "kandelor library")}); // other letter case: not legacy
    ASSERT_EQ(HostSetLibraries(list), NoError);
    MigrateLibraryFolder();
    EXPECT_EQ(Host::Fixture::LibraryFolders(),
              (std::vector<std::filesystem::path>{LibraryFolder(), special / "c" / "kandelor library"}));
    ASSERT_EQ(ReportTexts().size(), 1u);
}

TEST_F(LibraryFolderTest, FailedListSwitchIsReported) {
    std::filesystem::create_directories(LibraryFolder());
    GS::Array<API_LibraryInfo> list;
    list.push_back({IO::Location(special / "a" / "Kandelor Library")});
    ASSERT_EQ(HostSetLibraries(list), NoError);
    Host::Fixture::SwitchOff("HostSetLibraries");
    MigrateLibraryFolder();
    ASSERT_EQ(ReportTexts().size(), 1u);
    EXPECT_EQ(ReportTexts()[0].rfind("Solvane: biblioteca: trocar Kandelor Library por Solvane Library failed: ", 0),
              0u)
        << ReportTexts()[0];
}

TEST_F(LibraryFolderTest, OtherEventsDoNothing) {
    std::filesystem::create_directories(special / "Kandelor Library");
    for (std::int32_t event : {0, 2, 3, 5, 8})
        EXPECT_EQ(OnProjectEvent(event), NoError);
    EXPECT_TRUE(std::filesystem::exists(special / "Kandelor Library"));
    EXPECT_EQ(OnProjectEvent(1), NoError);
    EXPECT_TRUE(std::filesystem::exists(LibraryFolder()));
}

} // namespace
} // namespace Kandelor::Archicad
