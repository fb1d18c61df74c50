#include "library/LoadedLibrary.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace HostLibrary {
namespace {

class LoadedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("loaded-library-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub");
    }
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
    EXPECT_EQ(FindPartByFileName(library, u"a.gsm"), a);

    std::filesystem::remove(folder / "b.gsm");
    Write(folder / "c.gsm", u"C", "{c}");
    ReloadLibrary(library);
    EXPECT_EQ(FindPartByName(library, u"A"), a);
    EXPECT_EQ(FindPartByName(library, u"B"), 0);
    ASSERT_NE(PartAt(library, b), nullptr);
    EXPECT_TRUE(PartAt(library, b)->missing);
    EXPECT_EQ(FindPartByName(library, u"C"), 3);
    EXPECT_EQ(PartAt(library, 0), nullptr);
    EXPECT_EQ(PartAt(library, 4), nullptr);
}

TEST_F(LoadedLibraryTest, UnreadableFilesAreListedNotLoaded) {
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "broken.gsm") << "not a part"; }
    Write(folder / "ok.gsm", u"OK", "{ok}");
    LoadedLibrary library;
    library.folders = {folder, folder / "does-not-exist"};
    ReloadLibrary(library);
    EXPECT_EQ(library.parts.size(), 1u);
    ASSERT_EQ(library.loadErrors.size(), 1u);
    EXPECT_NE(library.loadErrors[0].find("broken.gsm"), std::string::npos);
}

} // namespace
} // namespace HostLibrary
