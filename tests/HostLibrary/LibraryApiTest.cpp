#include "Support/TempEnv.hpp"

#include "api/ElementFields.hpp"
#include "api/Library.hpp"
#include "api/LibraryParts.hpp"
#include "api/ToolDefaults.hpp"
#include "library/ParameterSection.hpp"
#include "library/ParameterValues.hpp"
#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using HostLibrary::FourCC;
using HostLibrary::PartFile;

class LibraryApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Fixture::ResetHost();
        Host::Fixture::ResetLibrary();
        Host::Fixture::NewProject();
        folder = env.root / "lib";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        Host::Fixture::ResetLibrary();
        Host::Fixture::ResetHost();
    }
    // A part file with a parameter list of one length parameter "w".
    PartFile Part(std::int32_t type, const std::u16string& name) {
        PartFile part;
        part.type = type;
        part.name = name;
        part.ownUnId = "{" + GS::NewGuid().ToString() + "}-{" + GS::NewGuid().ToString() + "}";
        API_AddParType** list = HandleAsAddPars(BMAllocateHandle(sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
        std::strcpy((*list)->name, "w");
        (*list)->typeID = APIParT_Length;
        (*list)->value.real = 0.5;
        part.sections.push_back({FourCC("PARD"), 0, HostLibrary::EncodeParameterSection(list, 1, 1, {})});
        HostDisposeAddPars(&list);
        return part;
    }
    std::int32_t Find(const std::u16string& name) {
        API_LibPart part{};
        std::copy(name.begin(), name.end(), part.docu_UName);
        if (HostSearchLibraryPart(part) != NoError)
            return 0;
        HostFreeLocation(part.location);
        return part.index;
    }
    TestSupport::TempEnv env;
    std::filesystem::path folder;
};

TEST_F(LibraryApiTest, SearchByNameUnIdAndFileName) {
    Host::Fixture::WritePart(folder, u"objeto", Part(4, u"Objeto"));
    ASSERT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
    const std::int32_t index = Find(u"Objeto");
    ASSERT_GT(index, 0);
    API_LibPart part{};
    part.index = index;
    ASSERT_EQ(HostGetLibraryPart(part), NoError);
    ASSERT_NE(part.location, nullptr);
    std::filesystem::path file;
    part.location->ToPath(&file);
    EXPECT_EQ(file, folder / "objeto.gsm");
    EXPECT_EQ(std::u16string(part.file_UName), u"objeto.gsm");
    HostFreeLocation(part.location);

    API_LibPart byId{};
    std::memcpy(byId.ownUnID, part.ownUnID, sizeof(part.ownUnID));
    ASSERT_EQ(HostSearchLibraryPart(byId), NoError);
    EXPECT_EQ(byId.index, index);
    HostFreeLocation(byId.location);
    API_LibPart byFile{};
    std::u16string fileName = u"objeto.gsm";
    std::copy(fileName.begin(), fileName.end(), byFile.file_UName);
    ASSERT_EQ(HostSearchLibraryPart(byFile), NoError);
    HostFreeLocation(byFile.location);
    EXPECT_EQ(Find(u"Nada"), 0);
    API_LibPart none{};
    EXPECT_EQ(HostSearchLibraryPart(none), APIERR_BADPARS);
}

TEST_F(LibraryApiTest, FoldersWhoseNamesAreNotUtf8AreNeverStored) {
    const std::filesystem::path bad = env.root / std::string("dados-\xe7\xe3o");
    std::filesystem::create_directories(bad);
    EXPECT_EQ(HostAddLibrary(IO::Location(bad)), APIERR_BADPARS);
    GS::Array<API_LibraryInfo> list;
    list.Push({IO::Location(folder), API_LocalLibrary, false});
    list.Push({IO::Location(bad), API_LocalLibrary, false});
    EXPECT_EQ(HostSetLibraries(list), APIERR_BADPARS);
    ASSERT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
    // What was stored opens again.
    const std::filesystem::path file = env.root / "projeto.json";
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
    ASSERT_TRUE(Host::ProjectFile::Open(file, error)) << error;

    // Should a name slip in all the same, the save refuses it rather than write a project that cannot be opened.
    Host::TheProject().areas["outro"] = std::string("\xff");
    EXPECT_FALSE(Host::ProjectFile::Save(Host::TheProject(), file, error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
    ASSERT_TRUE(Host::ProjectFile::Open(file, error)) << error;
}

TEST_F(LibraryApiTest, ToolsAcceptOnlyTheirPartTypes) {
    Host::Fixture::WritePart(folder, u"objeto", Part(4, u"Objeto"));
    Host::Fixture::WritePart(folder, u"lampada", Part(5, u"Lampada"));
    ASSERT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
    struct Case {
        API_ElemTypeID tool;
        const char16_t* part;
        GSErrCode expected;
    };
    const Case cases[] = {{API_ObjectID, u"Objeto", NoError},
                          {API_ObjectID, u"Lampada", NoError},
                          {API_LampID, u"Lampada", NoError},
                          {API_LampID, u"Objeto", APIERR_BADPARS}};
    for (const Case& c : cases) {
        API_Element element;
        element.header.typeID = c.tool;
        ASSERT_EQ(HostGetElementDefaults(&element, nullptr), NoError);
        API_ObjectType object = ElementFields::GetObject(element);
        object.libInd = Find(c.part);
        ElementFields::SetObject(element, object);
        EXPECT_EQ(HostChangeElementDefaults(element, nullptr, {"libInd"}, 0), c.expected);
    }
    API_Element element;
    element.header.typeID = API_LampID;
    HostGetElementDefaults(&element, nullptr);
    API_ObjectType object = ElementFields::GetObject(element);
    object.libInd = 99;
    ElementFields::SetObject(element, object);
    EXPECT_EQ(HostChangeElementDefaults(element, nullptr, {"libInd"}, 0), APIERR_BADINDEX);
}

TEST_F(LibraryApiTest, SavedProjectKeepsIndicesToolDefaultsAndParameters) {
    Host::Fixture::WritePart(folder, u"b", Part(4, u"B"));
    ASSERT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
    Host::Fixture::WritePart(folder, u"a", Part(5, u"A")); // sorts first on disk, but is loaded second
    GS::Array<API_LibraryInfo> list;
    ASSERT_EQ(HostGetLibraries(&list, nullptr), NoError);
    ASSERT_EQ(HostSetLibraries(list), NoError);
    const std::int32_t a = Find(u"A");
    const std::int32_t b = Find(u"B");
    EXPECT_EQ(b, 1);
    EXPECT_EQ(a, 2);

    API_Element element;
    element.header.typeID = API_ObjectID;
    API_ElementMemo memo;
    ASSERT_EQ(HostGetElementDefaults(&element, &memo), NoError);
    API_ObjectType object = ElementFields::GetObject(element);
    object.libInd = a;
    ElementFields::SetObject(element, object);
    double sizeA = 0, sizeB = 0;
    ASSERT_EQ(HostGetLibraryPartParams(a, &sizeA, &sizeB, &memo.params), NoError);
    ASSERT_EQ(HostChangeElementDefaults(element, &memo, {"libInd"}, APIMemoMask_AddPars), NoError);
    HostDisposeElementMemo(&memo);
    ASSERT_EQ(HostSetToolBoxMode(API_ObjectID), NoError);

    const std::string json = Host::Fixture::ProjectJson();
    Host::Fixture::ResetLibrary();
    Host::Fixture::NewProject();
    EXPECT_EQ(Find(u"A"), 0);
    std::string error;
    ASSERT_TRUE(Host::Fixture::LoadProjectJson(json, error)) << error;
    EXPECT_EQ(Find(u"A"), a) << "indices survive saving and opening";
    EXPECT_EQ(Find(u"B"), b);
    EXPECT_EQ(Host::Fixture::ToolboxMode(), API_ObjectID);

    API_Element defaults;
    defaults.header.typeID = API_ObjectID;
    API_ElementMemo read;
    ASSERT_EQ(HostGetElementDefaults(&defaults, &read), NoError);
    EXPECT_EQ(ElementFields::GetObject(defaults).libInd, a);
    ASSERT_NE(read.params, nullptr);
    EXPECT_EQ(std::string((*read.params)[0].name), "w");
    EXPECT_EQ((*read.params)[0].value.real, 0.5);
    HostDisposeElementMemo(&read);
}

TEST_F(LibraryApiTest, ParameterValuesRoundTripEveryKind) {
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(4 * sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
    API_AddParType* r = *list;
    std::strcpy(r[0].name, "texto");
    r[0].typeID = APIParT_CString;
    std::u16string text = u"Ação";
    std::copy(text.begin(), text.end(), r[0].value.uStr);
    std::strcpy(r[1].name, "tabela");
    r[1].typeID = APIParT_RealNum;
    r[1].typeMod = API_ParArray;
    r[1].dim1 = 1;
    r[1].dim2 = 2;
    r[1].value.array = BMAllocateHandle(16, ALLOCATE_CLEAR, 0);
    const double values[2] = {0.1, 1e-300};
    std::memcpy(*r[1].value.array, values, 16);
    std::strcpy(r[2].name, "linhas");
    r[2].typeID = APIParT_CString;
    r[2].typeMod = API_ParArray;
    r[2].dim1 = 2;
    r[2].dim2 = 1;
    const std::u16string lines(u"a\0bc\0", 5);
    r[2].value.array = BMAllocateHandle(10, ALLOCATE_CLEAR, 0);
    std::memcpy(*r[2].value.array, lines.data(), 10);
    std::strcpy(r[3].name, "titulo");
    r[3].typeID = APIParT_Title;
    r[3].flags = API_ParFlg_TitleRow;
    r[3].index = 4;

    API_AddParType** back = nullptr;
    ASSERT_TRUE(HostLibrary::AddParsFromValue(HostLibrary::AddParsToValue(list), back));
    EXPECT_EQ(HostLibrary::EncodeParameterSection(back, 1, 1, {}), HostLibrary::EncodeParameterSection(list, 1, 1, {}));
    HostDisposeAddPars(&back);
    HostDisposeAddPars(&list);
}

} // namespace

#include "project/Project.hpp"

namespace {

TEST_F(LibraryApiTest, EmbeddedLibraryFoldersAndCopies) {
    Host::TheSession().projectFile = env.root / "casa.json";
    const std::filesystem::path embedded = env.root / "casa - Biblioteca Inserida";
    GS::Array<API_LibraryInfo> list;
    std::int32_t position = -2;
    ASSERT_EQ(HostGetLibraries(&list, &position), NoError);
    ASSERT_EQ(position, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].location, IO::Location(embedded));

    const IO::Location catalog(embedded / "Kandelor Catalogo" / "Fabricante");
    EXPECT_EQ(HostCreateFolderInLibrary(catalog), NoError);
    EXPECT_EQ(HostCreateFolderInLibrary(catalog), NoError) << "an existing folder is fine";
    EXPECT_EQ(HostCreateFolderInLibrary(IO::Location(env.root / "fora")), APIERR_BADPARS);

    const std::filesystem::path prepared = Host::Fixture::WritePart(env.root / "preparo", u"bloco", Part(5, u"Bloco"));
    const GS::UniString unId = HostGetLibraryPartUnIdFromFile(IO::Location(prepared));
    EXPECT_EQ(unId.GetLength(), 2u * 38 + 1);
    EXPECT_TRUE(HostGetLibraryPartUnIdFromFile(IO::Location(env.root / "nada.gsm")).IsEmpty());

    ASSERT_EQ(HostCopyFilesIntoLibrary(catalog, {IO::Location(prepared)}, true), NoError);
    const std::int32_t index = Find(u"Bloco");
    EXPECT_GT(index, 0) << "a copied part is listed at once";
    EXPECT_EQ(HostCopyFilesIntoLibrary(catalog, {IO::Location(prepared)}, false), APIERR_GENERAL);
    ASSERT_EQ(HostCopyFilesIntoLibrary(catalog, {IO::Location(prepared)}, true), NoError);
    EXPECT_EQ(Find(u"Bloco"), index) << "a replaced file keeps its index";

    // Handing the list back does not list the embedded library twice.
    ASSERT_EQ(HostGetLibraries(&list, nullptr), NoError);
    ASSERT_EQ(HostSetLibraries(list), NoError);
    ASSERT_EQ(HostGetLibraries(&list, nullptr), NoError);
    EXPECT_EQ(list.size(), 1u);

    Host::Fixture::SwitchOff("LibraryReserved");
    EXPECT_EQ(HostCreateFolderInLibrary(IO::Location(embedded / "Outra")), APIERR_NOTMINE);
}

TEST_F(LibraryApiTest, CopiedPartsCanWaitForAReload) {
    ASSERT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
    const std::filesystem::path prepared = Host::Fixture::WritePart(env.root / "preparo", u"bloco", Part(4, u"Tarde"));
    Host::Fixture::SwitchOff("ListCopiedPartsAtOnce");
    ASSERT_EQ(HostCopyFilesIntoLibrary(IO::Location(folder), {IO::Location(prepared)}, true), NoError);
    EXPECT_EQ(Find(u"Tarde"), 0);
    GS::Array<API_LibraryInfo> list;
    ASSERT_EQ(HostGetLibraries(&list, nullptr), NoError);
    ASSERT_EQ(HostSetLibraries(list), NoError);
    EXPECT_GT(Find(u"Tarde"), 0);
    std::int32_t count = 0;
    ASSERT_EQ(HostGetLibraryPartCount(count), NoError);
    EXPECT_EQ(count, 1);
}

} // namespace
