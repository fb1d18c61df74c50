#include "library/LibraryHost.hpp"
#include "library/ParameterSection.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace HostLibrary {
namespace {

class LibraryHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLibrary();
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("library-host-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Library().folders = {folder};
    }
    void TearDown() override { ResetLibrary(); }
    std::filesystem::path folder;
};

TEST_F(LibraryHostTest, WrittenPartIsLoadedWithItsSectionsInOrder) {
    PartFile header;
    header.type = 5;
    header.name = u"Luminária";
    header.parentUnId = BuiltInUnIdText(118);
    ASSERT_EQ(BeginPart(header, folder, u"Luminaria"), NoError);
    EXPECT_EQ(BeginPart(header, folder, u"Other"), APIERR_REFUSEDCMD);
    ASSERT_EQ(NewSection(FourCC("CTXT"), 0), NoError);
    EXPECT_EQ(AddSection(FourCC("GDLP"), 1, "x"), APIERR_REFUSEDCMD) << "a text section is still open";
    ASSERT_EQ(WriteSection("abc", 3), NoError);
    ASSERT_EQ(WriteSection("def", 3), NoError);
    ASSERT_EQ(EndSection(), NoError);
    ASSERT_EQ(AddSection(FourCC("GDLP"), 7, std::string("image/png\0\1", 11)), NoError);

    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
    std::strcpy((*list)->name, "ZZYZX");
    ASSERT_EQ(AddSection(FourCC("PARD"), 0, EncodeParameterSection(list, 0.3, 0.4, API_LibPartDetails{})), NoError);
    HostDisposeAddPars(&list);

    std::int32_t index = 0;
    std::string unId;
    ASSERT_EQ(RegisterPart(index, unId), NoError);
    EXPECT_FALSE(PartIsOpen());
    EXPECT_GT(index, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "Luminaria.gsm"));
    const LoadedPart* loaded = PartAt(Library(), index);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->part.name, u"Luminária");
    EXPECT_EQ(loaded->part.ownUnId, unId);
    EXPECT_EQ(loaded->part.parentUnId, BuiltInUnIdText(118));
    ASSERT_EQ(loaded->part.sections.size(), 3u);
    EXPECT_EQ(loaded->part.sections[0].data, "abcdef");
    EXPECT_EQ(loaded->part.sections[1].subIdent, 7);
    EXPECT_EQ(FindPartByName(Library(), u"Luminária"), index);

    double a = 0, b = 0;
    API_LibPartDetails details;
    API_AddParType** read = nullptr;
    ASSERT_EQ(ReadParameters(index, a, b, details, read), NoError);
    EXPECT_EQ(a, 0.3);
    EXPECT_EQ(BMGetHandleSize(AddParsAsHandle(read)), static_cast<std::int64_t>(sizeof(API_AddParType)));
    HostDisposeAddPars(&read);
    EXPECT_EQ(ReadParameters(index + 1, a, b, details, read), APIERR_BADINDEX);
}

// A part whose parameter section its own reader would refuse (one text of an array holding a NUL reads as two) is
// refused at registration: nothing on disk, nothing loaded, no part left open.
TEST_F(LibraryHostTest, APartWhoseParametersWouldNotReadBackIsNotWritten) {
    const std::size_t loaded = Library().parts.size();
    PartFile header;
    header.type = 5;
    header.parentUnId = BuiltInUnIdText(118);
    ASSERT_EQ(BeginPart(header, folder, u"Luminaria"), NoError);
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
    API_AddParType& keywords = (*list)[0];
    std::strcpy(keywords.name, "kdIesKeywords");
    keywords.typeID = APIParT_CString;
    keywords.typeMod = API_ParArray;
    keywords.dim1 = 1;
    const std::u16string text = std::u16string(u"[MANUFAC] a") + u'\0' + u"b" + u'\0';
    keywords.value.array = BMAllocateHandle(static_cast<std::int64_t>(text.size() * 2), ALLOCATE_CLEAR, 0);
    std::memcpy(*keywords.value.array, text.data(), text.size() * 2);
    ASSERT_EQ(AddSection(FourCC("PARD"), 0, EncodeParameterSection(list, 1, 1, API_LibPartDetails{})), NoError);
    HostDisposeAddPars(&list);

    std::int32_t index = 0;
    std::string unId;
    EXPECT_EQ(RegisterPart(index, unId), APIERR_BADPARS);
    EXPECT_FALSE(PartIsOpen());
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(Library().parts.size(), loaded);
}

TEST_F(LibraryHostTest, UnsafeFileNamesAreRefused) {
    for (const std::u16string& name : {std::u16string(u""), std::u16string(u"."), std::u16string(u".."),
                                       std::u16string(u"a/b"), std::u16string(u"a\\b"), std::u16string(300, u'x')}) {
        EXPECT_EQ(BeginPart(PartFile{}, folder, name), APIERR_BADPARS);
        EXPECT_FALSE(PartIsOpen());
    }
    EXPECT_EQ(BeginPart(PartFile{}, folder / "missing", u"ok"), APIERR_BADPARS);
}

TEST_F(LibraryHostTest, BuiltInParentsHaveDistinctIdsUnlessSwitchedOff) {
    EXPECT_NE(BuiltInUnIdText(118), BuiltInUnIdText(120));
    const std::string nullId = BuiltInUnIdText(1);
    EXPECT_NE(BuiltInUnIdText(118), nullId);
    SetBuiltInIdsAvailable(false);
    EXPECT_EQ(BuiltInUnIdText(118), nullId);
}

} // namespace
} // namespace HostLibrary
