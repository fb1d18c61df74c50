/*
 * Checks how ReloadLibrary turns a list of folders into a LoadedLibrary. Parts can be found by
 * name, by unique id or by file name. Each gets a 1-based index that stays fixed across reloads.
 * Files that vanish, cannot be read, or hold parameter sections that do not decode stay in the
 * list as missing entries, and the unreadable ones also add a message to loadErrors. The fixture
 * gives each test its own empty folder with a subfolder, and Write makes a valid part holding only
 * a name and an id.
 */
#include "library/LoadedLibrary.hpp"
#include "api/Memory.hpp"
#include "library/ParameterSection.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace HostLibrary {
namespace {

class LoadedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the test name so tests never share files, and remove_all first
        // clears what an earlier run of the same test left.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("loaded-library-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        // Creating the subfolder also creates the folder; a part written into it shows that
        // reloading descends into nested folders.
        std::filesystem::create_directories(folder / "sub");
    }
    // ASSERT_TRUE inside this helper only returns from the helper, so a failed write reports its
    // error while the calling test carries on.
    void Write(const std::filesystem::path& file, const std::u16string& name, const std::string& unId) {
        PartFile part;
        part.name = name;
        part.ownUnId = unId;
        std::string error;
        ASSERT_TRUE(WritePartFile(file, part, error)) << error;
    }
    std::filesystem::path folder;
};

TEST_F(LoadedLibraryTest, IndicesStayWhenFilesComeAndGo) {
    Write(folder / "b.gsm", u"B", "{b}");
    Write(folder / "sub" / "a.gsm", u"A", "{a}");
    LoadedLibrary library;
    library.folders = {folder};
    ReloadLibrary(library);
    ASSERT_EQ(library.parts.size(), 2u);
    const int a = FindPartByName(library, u"A");
    const int b = FindPartByUnId(library, "{b}");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    // File name lookup matches only the last path component, so the part in the subfolder is found
    // as a.gsm.
    EXPECT_EQ(FindPartByFileName(library, u"a.gsm"), a);

    // Removing b and adding c shows the index rule: b keeps its slot as a missing entry, a keeps
    // its index, and c is appended third instead of taking b's place.
    std::filesystem::remove(folder / "b.gsm");
    Write(folder / "c.gsm", u"C", "{c}");
    ReloadLibrary(library);
    EXPECT_EQ(FindPartByName(library, u"A"), a);
    // Name lookup passes over missing entries and answers 0.
    EXPECT_EQ(FindPartByName(library, u"B"), 0);
    ASSERT_NE(PartAt(library, b), nullptr);
    EXPECT_TRUE(PartAt(library, b)->missing);
    EXPECT_EQ(FindPartByName(library, u"C"), 3);
    // Indices start at 1: 0 and anything past the last entry give no part.
    EXPECT_EQ(PartAt(library, 0), nullptr);
    EXPECT_EQ(PartAt(library, 4), nullptr);
}

TEST_F(LoadedLibraryTest, UnreadableFilesAreListedNotLoaded) {
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "broken.gsm") << "not a part"; }
    Write(folder / "ok.gsm", u"OK", "{ok}");
    LoadedLibrary library;
    // The folder that does not exist adds nothing to loadErrors, which holds only the broken
    // file's message.
    library.folders = {folder, folder / "does-not-exist"};
    ReloadLibrary(library);
    // The broken file holds its place as a missing part: "ok.gsm" keeps index 2 whatever happened to the first.
    ASSERT_EQ(library.parts.size(), 2u);
    EXPECT_TRUE(library.parts[0].missing);
    EXPECT_EQ(library.parts[0].file.filename(), "broken.gsm");
    EXPECT_EQ(FindPartByName(library, u"OK"), 2);
    // A missing entry is not found even by its own file name.
    EXPECT_EQ(FindPartByFileName(library, u"broken.gsm"), 0);
    ASSERT_EQ(library.loadErrors.size(), 1u);
    EXPECT_NE(library.loadErrors[0].find("broken.gsm"), std::string::npos);
}

// A part whose parameter section does not read whole is not a part the library takes: listed as a load error,
// never loaded, so that no project places it.
TEST_F(LoadedLibraryTest, PartsWhoseParametersDoNotReadAreListedNotLoaded) {
    auto withParameter = [](const char* name) {
        API_AddParType** list = HandleAsAddPars(BMAllocateHandle(GSSize(sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
        std::strcpy((*list)[0].name, name);
        PartFile part;
        part.sections = {{FourCC("PARD"), 0, EncodeParameterSection(list, 1, 1, API_LibPartDetails{})}};
        HostDisposeAddPars(&list);
        return part;
    };
    std::string error;
    // One name is valid UTF-8 and the other is not; the container writes both, and only the
    // library reader checks parameters.
    PartFile good = withParameter("\xC3\xA2ngulo");
    good.name = u"Bom";
    PartFile bad = withParameter("\xC3(");
    bad.name = u"Ruim";
    ASSERT_TRUE(WritePartFile(folder / "bom.gsm", good, error)) << error;
    ASSERT_TRUE(WritePartFile(folder / "ruim.gsm", bad, error)) << error;
    LoadedLibrary library;
    library.folders = {folder};
    ReloadLibrary(library);
    // The refused file only holds its place, as a missing part nothing finds or places.
    ASSERT_EQ(library.parts.size(), 2u);
    EXPECT_EQ(library.parts[0].part.name, u"Bom");
    EXPECT_TRUE(library.parts[1].missing);
    EXPECT_EQ(FindPartByFileName(library, u"ruim.gsm"), 0);
    ASSERT_EQ(library.loadErrors.size(), 1u);
    // The message is the file path, a colon, and the decoder's own error, which numbers the bad
    // record from 1.
    EXPECT_EQ(library.loadErrors[0], (folder / "ruim.gsm").string() + ": o nome do parâmetro 1 não é UTF-8 válido");
    PartFile read;
    // ReadLibraryPartFile adds the parameter check on top of the container read, so the same file
    // fails one and passes the other.
    EXPECT_FALSE(ReadLibraryPartFile(folder / "ruim.gsm", read, error));
    EXPECT_TRUE(ReadPartFile(folder / "ruim.gsm", read, error)) << "the container itself reads, for the dump";
}

} // namespace
} // namespace HostLibrary
