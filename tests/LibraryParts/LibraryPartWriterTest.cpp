#include "LibraryParts/LibraryPartWriter.hpp"

#include "LibraryParts/ParameterLists.hpp"
#include "LibraryTestFixture.hpp"

#include "Support/Files.hpp"
#include "api/PlatformFiles.hpp"
#include "library/ParameterSection.hpp"

#include <fstream>

namespace Kandelor::Archicad {
namespace {

using HostLibrary::FourCC;
using HostLibrary::PartFile;
using Testing::LibraryTest;

class LibraryPartWriterTest : public LibraryTest {
protected:
    LibraryPartDefinition Definition(const char* name = "Peca") {
        LibraryPartDefinition definition;
        definition.name = ToUniString(name);
        definition.description = "Descrição";
        definition.script3D = "BLOCK 1, 1, 1\n";
        definition.script2D = "";
        return definition;
    }
    // The part's sections as code + sub-identifier, in order.
    static std::vector<std::string> SectionList(const PartFile& part) {
        std::vector<std::string> list;
        for (const auto& section : part.sections)
            list.push_back(HostLibrary::FourCCText(section.code) + "/" + std::to_string(section.subIdent));
        return list;
    }
    static const HostLibrary::PartSection* Section(const PartFile& part, const char (&code)[5], int sub = 0) {
        return HostLibrary::FindSection(part, FourCC(code), static_cast<std::uint16_t>(sub));
    }
    // The parameter names of a part's PARD section, in order.
    static std::vector<std::string> ParameterNames(const PartFile& part,
                                                   HostLibrary::ParameterSection* keep = nullptr) {
        HostLibrary::ParameterSection section;
        std::string error;
        const HostLibrary::PartSection* pard = Section(part, "PARD");
        EXPECT_NE(pard, nullptr);
        if (pard == nullptr || !HostLibrary::DecodeParameterSection(pard->data, section, error))
            return {};
        std::vector<std::string> names;
        for (std::int64_t i = 0; i < CountAddPars(section.addPars); ++i)
            names.push_back(AddParAt(section.addPars, i)->name);
        if (keep != nullptr)
            *keep = section;
        else
            HostDisposeAddPars(&section.addPars);
        return names;
    }
};

TEST_F(LibraryPartWriterTest, WritesTheSectionsInOrder) {
    std::int32_t index = -1;
    ASSERT_EQ(CreateLibraryPart(Definition(), index), NoError);
    ASSERT_GT(index, 0);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
    EXPECT_EQ(Host::Fixture::PartFileOf(index), LibraryFolder() / "Peca.gsm");
    EXPECT_EQ(part.type, 4);
    EXPECT_EQ(part.name, u"Peca");
    EXPECT_EQ(SectionList(part),
              (std::vector<std::string>{"CTXT/0", "KWRD/0", "CPYR/0", "1DSC/0", "3DSC/0", "2DSC/0", "PARD/0"}));
    EXPECT_EQ(Section(part, "CTXT")->data, "Descrição");
    EXPECT_EQ(Section(part, "KWRD")->data, "Solvane");
    EXPECT_EQ(Section(part, "CPYR")->data, "Solvane Add-On");
    EXPECT_EQ(Section(part, "1DSC")->data, "");
    EXPECT_EQ(Section(part, "2DSC")->data, "") << "an empty 2D script is still a section";
    EXPECT_EQ(Section(part, "3DSC")->data, "BLOCK 1, 1, 1\n");
    EXPECT_EQ(ParameterNames(part), std::vector<std::string>{"ZZYZX"});
}

TEST_F(LibraryPartWriterTest, ParentIsTheBuiltInGenericObject) {
    std::int32_t index = 0;
    ASSERT_EQ(CreateLibraryPart(Definition(), index), NoError);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
    const BL::LibPartUnId parent = BL::BuiltInLibraryMainGuidContainer::GetInstance().GetUnIDWithNullRevGuid(120);
    EXPECT_FALSE(parent.main.IsNull());
    EXPECT_TRUE(parent.revision.IsNull());
    EXPECT_EQ(part.parentUnId, LibraryPartUnIdText(parent));
    Host::Fixture::SetBuiltInPartIds(false);
    EXPECT_EQ(CreateLibraryPart(Definition("Outra"), index), APIERR_BADPARS);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Outra.gsm"));
}

TEST_F(LibraryPartWriterTest, StandardParametersAndSortOrder) {
    LibraryPartDefinition definition = Definition();
    definition.script3D = "MATERIAL Mat\nBLOCK a, b, 1\n";
    definition.parameterScript = "VALUES \"x\" 1\n";
    definition.zzyzx = -1;
    definition.a = 0.3;
    definition.addOperatorSwitch = true;
    definition.addShowAxis = true;
    definition.addOverrideSurfaces = true;
    definition.addSymbolFill = true;
    definition.symbolFill = 0;
    definition.addPlanRepresentation = true;
    definition.surfaces.push_back({ToUniString("matVidro"), ToUniString("Vidro"), 7});
    Photometry::ContractParameter own;
    own.name = "kdObserverVersion";
    own.type = Photometry::ContractParameterType::Integer;
    own.value = 1;
    own.hidden = true;
    definition.parameters = {own};
    std::int32_t index = 0;
    ASSERT_EQ(CreateLibraryPart(definition, index), NoError);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
    EXPECT_NE(Section(part, "VLSC"), nullptr);
    HostLibrary::ParameterSection section;
    // The part's own parameters in writing order, the surface parameters with overrideSurfaces first, then the
    // hidden parameters of the definition's list.
    EXPECT_EQ(
        ParameterNames(part, &section),
        (std::vector<std::string>{"ZZYZX", "matVidro", "overrideSurfaces", "mat", "seoSplit", "symFill", "symFillPen",
                                  "symBackPen", "symRep", "useMVO", "showAxis", "kdObserverVersion"}));
    EXPECT_EQ(section.a, 0.3);
    EXPECT_EQ(section.b, 1.0);
    EXPECT_EQ(FindAddParByName(section.addPars, "ZZYZX")->value.real, 1.0);
    EXPECT_EQ(FindAddParByName(section.addPars, "mat")->typeID, APIParT_Mater);
    EXPECT_EQ(FindAddParByName(section.addPars, "symFill")->value.real, 1.0);
    EXPECT_EQ(FindAddParByName(section.addPars, "symFill")->typeID, APIParT_FillPat);
    EXPECT_EQ(FindAddParByName(section.addPars, "matVidro")->value.real, 7.0);
    EXPECT_EQ(FindAddParByName(section.addPars, "kdObserverVersion")->flags, API_ParFlg_Hidden | API_ParFlg_Child);
    EXPECT_EQ(FindAddParByName(section.addPars, "ZZYZX")->flags, 0);
    EXPECT_EQ(std::u16string(FindAddParByName(section.addPars, "seoSplit")->uDescname),
              u"Cortar so com o corpo operador");
    HostDisposeAddPars(&section.addPars);
}

TEST_F(LibraryPartWriterTest, MatOnlyAsAWholeWord) {
    struct Case {
        const char* script;
        bool hasMat;
    };
    const Case cases[] = {{"MATERIAL MAT\n", true}, {"MATERIAL material\n", false}, {"x = mat_1\n", false}};
    int n = 0;
    for (const Case& c : cases) {
        LibraryPartDefinition definition = Definition(("Mat" + std::to_string(n++)).c_str());
        definition.script3D = c.script;
        std::int32_t index = 0;
        ASSERT_EQ(CreateLibraryPart(definition, index), NoError);
        PartFile part;
        ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
        const std::vector<std::string> names = ParameterNames(part);
        EXPECT_EQ(std::find(names.begin(), names.end(), "mat") != names.end(), c.hasMat) << c.script;
    }
}

TEST_F(LibraryPartWriterTest, TakenNamesGetNumbers) {
    std::int32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(CreateLibraryPart(Definition(), first), NoError);
    ASSERT_EQ(CreateLibraryPart(Definition(), second), NoError);
    ASSERT_EQ(CreateLibraryPart(Definition(), third), NoError);
    EXPECT_EQ(Host::Fixture::PartFileOf(second).filename(), "Peca_2.gsm");
    EXPECT_EQ(Host::Fixture::PartFileOf(third).filename(), "Peca_3.gsm");
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(second, part));
    EXPECT_EQ(part.name, u"Peca_2");
}

TEST_F(LibraryPartWriterTest, NoFreeNameFailsWithoutOverwriting) {
    std::filesystem::create_directories(LibraryFolder());
    std::ofstream(LibraryFolder() / "Cheia.gsm") << "original";
    for (int n = 2; n <= 999; ++n)
        std::ofstream(LibraryFolder() / ("Cheia_" + std::to_string(n) + ".gsm")) << "original";
    std::int32_t index = 7;
    EXPECT_EQ(CreateLibraryPart(Definition("Cheia"), index), APIERR_GENERAL);
    EXPECT_EQ(index, 0);
    std::ifstream in(LibraryFolder() / "Cheia_999.gsm");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "original");
}

// Another run of the same user may be writing a part of the same name into the same folder at this very moment (it
// holds the name until its file stands): that name is taken too, and the search goes on past it; when it was the last
// free one, the write fails and nothing is written there.
TEST_F(LibraryPartWriterTest, NamesAnotherRunIsWritingAreTakenToo) {
    const struct {
        const char* name;
        std::vector<int> held, existing; // forms: 1 is the name itself, n the name with "_n"
        const char* expected;            // the file written; null: the write fails
    } cases[] = {
        {"Peca", {1}, {}, "Peca_2.gsm"},
        {"Dupla", {1, 2}, {3}, "Dupla_4.gsm"},
        {"Cheia",
         {999},
         [] {
             std::vector<int> forms;
             for (int n = 1; n <= 998; ++n)
                 forms.push_back(n);
             return forms;
         }(),
         nullptr},
    };
    std::filesystem::create_directories(LibraryFolder());
    for (const auto& c : cases) {
        const auto file = [&](int n) {
            return LibraryFolder() / (std::string(c.name) + (n == 1 ? "" : "_" + std::to_string(n)) + ".gsm");
        };
        std::vector<Platform::HeldFileName> holds(c.held.size());
        for (std::size_t i = 0; i < c.held.size(); ++i)
            ASSERT_EQ(Platform::HoldFileName(file(c.held[i]), holds[i]), Platform::FileNameHold::Held) << c.name;
        for (const int n : c.existing)
            std::ofstream(file(n)) << "original";
        std::int32_t index = 7;
        const GSErrCode err = CreateLibraryPart(Definition(c.name), index);
        if (c.expected == nullptr) {
            EXPECT_EQ(err, APIERR_GENERAL) << c.name;
            EXPECT_EQ(index, 0) << c.name;
        } else {
            ASSERT_EQ(err, NoError) << c.name;
            EXPECT_EQ(Host::Fixture::PartFileOf(index), LibraryFolder() / c.expected) << c.name;
            PartFile part;
            ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
            EXPECT_EQ(part.name + u".gsm", std::filesystem::path(c.expected).u16string()) << c.name;
        }
        for (const int n : c.held)
            EXPECT_FALSE(std::filesystem::exists(file(n))) << c.name << ": written at a name another run holds";
        for (const int n : c.existing)
            EXPECT_EQ(TestSupport::ReadFile(file(n)), "original") << c.name;
    }
}

TEST_F(LibraryPartWriterTest, UnsafeNamesBecomeSafeFileNames) {
    EXPECT_EQ(SafePartFileName(ToUniString("a/b\\c:d")).ToUStr(), u"a_b_c_d");
    EXPECT_TRUE(SafePartFileName(ToUniString("..")).IsEmpty());
    EXPECT_TRUE(SafePartFileName(ToUniString(".")).IsEmpty());
    EXPECT_TRUE(SafePartFileName(ToUniString("")).IsEmpty());
    EXPECT_LE(ToUtf8(SafePartFileName(ToUniString(std::string(400, 'x')))).size(), 240u);

    std::int32_t index = 0;
    ASSERT_EQ(CreateLibraryPart(Definition("../fora"), index), NoError);
    EXPECT_EQ(Host::Fixture::PartFileOf(index), LibraryFolder() / ".._fora.gsm");
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
    EXPECT_EQ(part.name, u"../fora") << "the part keeps its name as typed";
    EXPECT_EQ(CreateLibraryPart(Definition(".."), index), APIERR_GENERAL);
}

TEST_F(LibraryPartWriterTest, PartWithoutParameterSectionIsNotSaved) {
    Host::Fixture::SwitchOff("HostBuildParameterSection");
    std::int32_t index = 3;
    EXPECT_EQ(CreateLibraryPart(Definition(), index), APIERR_NOTOFFERED);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Peca.gsm"));
    ASSERT_EQ(ReportTexts().size(), 1u);
    EXPECT_NE(ReportTexts()[0].find("a lista de parametros da peca \"Peca\" nao pode ser montada (erro "),
              std::string::npos);
    // The host is ready for the next part.
    Host::Fixture::SwitchOff("HostBuildParameterSection", false);
    EXPECT_EQ(CreateLibraryPart(Definition(), index), NoError);
}

TEST_F(LibraryPartWriterTest, PicturesAreEmbeddedByType) {
    const std::filesystem::path png = env.root / "a.png";
    const std::filesystem::path jpg = env.root / "b.JPG";
    const std::filesystem::path empty = env.root / "c.png";
    std::ofstream(png, std::ios::binary) << "PNGDATA";
    std::ofstream(jpg, std::ios::binary) << "JPEGDATA";
    std::ofstream(empty, std::ios::binary) << "";
    LibraryPartDefinition definition = Definition();
    definition.pictures.push_back({IO::Location(png), 2});
    definition.pictures.push_back({IO::Location(jpg), 3});
    definition.pictures.push_back({IO::Location(empty), 4});
    definition.pictures.push_back({IO::Location(env.root / "missing.png"), 5});
    std::int32_t index = 0;
    ASSERT_EQ(CreateLibraryPart(definition, index), NoError);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
    ASSERT_NE(Section(part, "GDLP", 2), nullptr);
    EXPECT_EQ(Section(part, "GDLP", 2)->data, std::string("image/png\0PNGDATA", 17));
    ASSERT_NE(Section(part, "GDLP", 3), nullptr);
    EXPECT_EQ(Section(part, "GDLP", 3)->data, std::string("image/jpeg\0JPEGDATA", 19));
    EXPECT_EQ(Section(part, "GDLP", 4), nullptr);
    EXPECT_EQ(Section(part, "GDLP", 5), nullptr);
}

} // namespace
} // namespace Kandelor::Archicad
