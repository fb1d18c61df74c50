#include "library/LibraryHost.hpp"
#include "library/ParameterSection.hpp"

#include "Support/Files.hpp"
#include "api/PlatformFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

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

// Two runs of one user write into one library folder: a part never replaces a file of its name, nor a part another
// run is writing under that name. The name is held from the opening to the file's end in place.
TEST_F(LibraryHostTest, APartNeverTakesTheNameOfAnotherFileOrOfAPartBeingWritten) {
    PartFile header;
    header.type = 5;
    const auto write = [&](const std::u16string& name, std::int32_t& index) {
        std::string unId;
        GSErrCode err = BeginPart(header, folder, name);
        if (err == NoError)
            err = AddSection(FourCC("CTXT"), 0, "nova");
        if (err == NoError)
            err = RegisterPart(index, unId);
        return err;
    };
    std::int32_t index = 0;

    // What stands at the name, whatever it is, is another's and stays as it was.
    std::ofstream(folder / "Arquivo.gsm") << "de outro";
    std::filesystem::create_symlink(folder / "nenhum", folder / "Ligacao.gsm");
    std::filesystem::create_directory(folder / "Pasta.gsm");
    for (const std::u16string name : {u"Arquivo", u"Ligacao", u"Pasta"}) {
        EXPECT_EQ(BeginPart(header, folder, name), APIERR_NOTMINE);
        EXPECT_FALSE(PartIsOpen());
    }
    EXPECT_EQ(TestSupport::ReadFile(folder / "Arquivo.gsm"), "de outro");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "Ligacao.gsm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "nenhum"));

    // A name another run holds (a lock beside it) is refused while it holds it.
    {
        Platform::HeldFileName other;
        ASSERT_EQ(Platform::HoldFileName(folder / "Ocupada.gsm", other), Platform::FileNameHold::Held);
        EXPECT_EQ(write(u"Ocupada", index), APIERR_NOTMINE);
        EXPECT_FALSE(std::filesystem::exists(folder / "Ocupada.gsm"));
    }
    ASSERT_EQ(write(u"Ocupada", index), NoError) << "free once the other run let it go";

    // An open part holds its name against every other hold until it is written or abandoned; then nothing of the
    // hold is left beside it.
    ASSERT_EQ(BeginPart(header, folder, u"Aberta"), NoError);
    Platform::HeldFileName other;
    EXPECT_EQ(Platform::HoldFileName(folder / "Aberta.gsm", other), Platform::FileNameHold::HeldElsewhere);
    AbandonPart();
    EXPECT_EQ(Platform::HoldFileName(folder / "Aberta.gsm", other), Platform::FileNameHold::Held);
    other = {};
    ASSERT_EQ(BeginPart(header, folder, u"Aberta"), NoError);
    ASSERT_EQ(AddSection(FourCC("CTXT"), 0, "nova"), NoError);
    // A file that appears at the name while the part is open (a copy made by hand) is not replaced either.
    std::ofstream(folder / "Aberta.gsm") << "posta a mao";
    std::string unId;
    EXPECT_EQ(RegisterPart(index, unId), APIERR_NOTMINE);
    EXPECT_EQ(TestSupport::ReadFile(folder / "Aberta.gsm"), "posta a mao");

    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries,
              (std::vector<std::string>{"Aberta.gsm", "Arquivo.gsm", "Ligacao.gsm", "Ocupada.gsm", "Pasta.gsm"}));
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
