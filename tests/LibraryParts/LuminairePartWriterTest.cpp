/*
 * Tests CreateLuminairePart, which turns a part of the user's library into a luminaire part
 * written to the test's library folder. The fixture builds an Object part with scripts, a picture
 * and parameters, writes it under a sources folder and loads it with Load to get its library
 * index. Each test fills a LuminairePartRequest, runs the writer, reads the written part back with
 * ReadPart and checks it through SectionText, Codes and Parameters. Every helper that decodes a
 * parameter section disposes its handle, because the base fixture's teardown fails the test if the
 * live handle count differs from the count at setup.
 */
#include "LibraryParts/LuminairePartWriter.hpp"

#include "LibraryParts/GdlScriptText.hpp"
#include "LibraryParts/GeneratedBlocks.hpp"
#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryTestFixture.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/ContractWriter.hpp"

#include "api/Library.hpp"
#include "api/PlatformFiles.hpp"
#include "library/ParameterSection.hpp"

#include <fstream>
#include <sstream>

namespace Kandelor::Archicad {
namespace {

using HostLibrary::FourCC;
using HostLibrary::PartFile;
using Photometry::ContractParameter;
using Photometry::ContractParameterType;
using Testing::LibraryTest;

// The user's 3D script uses mat, which is why the tests expect the mat parameter to survive when
// this text is kept.
const std::string kUser3D = "! meu corpo\r\nMATERIAL mat\r\nBLOCK 1, 1, 1\r\n";
const std::string kUser2D = "! minha planta\r\nRECT2 0, 0, 1, 1\r\n";
// User text for the parameter script; the writer keeps it after its own generated lines.
const std::string kUserParameters = "VALUES \"width\" RANGE [0, 2]\r\n";
// A solid operator block between its two markers. The writer moves such a block to the top of the
// 3D script, ahead of its generated block.
const std::string kOperatorBlock =
    std::string(kSolidOperatorStartMarker) + "\r\nBLOCK 2, 2, 0.1\r\n" + kSolidOperatorEndMarker + "\r\n";

// Only name, type and value are set; every other field keeps its default.
ContractParameter Scalar(const char* name, ContractParameterType type, double value) {
    ContractParameter p;
    p.name = name;
    p.type = type;
    p.value = value;
    return p;
}

// Encodes parameters the way a part file stores its parameter section: one record per parameter in
// a cleared handle, then flag overrides for the named records, then encoding with 0.6 and 0.4 as a
// and b and autoHotspot on. A name missing from the list is skipped without error. The handle is
// disposed before returning so the teardown leak check holds.
std::string ParameterSectionBytes(const std::vector<ContractParameter>& parameters,
                                  const std::vector<std::pair<const char*, std::int16_t>>& typesAndFlags = {}) {
    // ALLOCATE_CLEAR zeroes the records, so any field ToAddPar leaves alone starts at zero.
    API_AddParType** list =
        HandleAsAddPars(BMAllocateHandle(GSSize(parameters.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        ToAddPar(parameters[i], (*list)[i]);
    // Here the flags mark gs_list_cost and gs_list_note as children of the gs_list title, which
    // decides how unused standard parameters are hidden.
    for (const auto& [name, flags] : typesAndFlags)
        if (API_AddParType* record = FindAddParByName(list, name))
            record->flags = flags;
    API_LibPartDetails details;
    details.autoHotspot = true;
    // The 0.6 ends up as the part's a; the first test expects the written part to keep it.
    const std::string bytes = HostLibrary::EncodeParameterSection(list, 0.6, 0.4, details);
    HostDisposeAddPars(&list);
    return bytes;
}

class LuminairePartWriterTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Source parts live in their own folder under the test's temporary root, apart from the
        // library folder the writer fills.
        sources = env.root / "fontes";
    }

    // An Object part of the user's: scripts with text of its own, a picture, standard and contract parameters.
    PartFile SourcePart() {
        PartFile part;
        part.type = 4;
        part.name = u"Luminaria do usuario";
        part.parentUnId = "{11111111-1111-1111-1111-111111111111}-{00000000-0000-0000-0000-000000000000}";
        ContractParameter title = Scalar("gs_list", ContractParameterType::Title, 0);
        ContractParameter matParameter = Scalar("mat", ContractParameterType::Real, 3);
        // Order matters: width comes first and the first test expects it to stay first.
        // gs_cont_pen is used by the parameter script text below and gs_fill_pen is not, which
        // decides which of them gets hidden.
        std::vector<ContractParameter> parameters = {Scalar("width", ContractParameterType::Length, 0.6),
                                                     title,
                                                     Scalar("gs_list_cost", ContractParameterType::Real, 0),
                                                     Scalar("gs_list_note", ContractParameterType::Real, 0),
                                                     Scalar("gs_cont_pen", ContractParameterType::Pen, 1),
                                                     Scalar("gs_fill_pen", ContractParameterType::Pen, 1),
                                                     Scalar("kdDimming", ContractParameterType::Real, 0.25),
                                                     Scalar("kdColourRendering", ContractParameterType::Real, 80),
                                                     matParameter};
        // gs_list_cost and gs_list_note get the child flag so that both fall under the gs_list
        // title.
        std::string pard =
            ParameterSectionBytes(parameters, {{"gs_list_cost", API_ParFlg_Child}, {"gs_list_note", API_ParFlg_Child}});
        // The material parameter is the host's material type.
        HostLibrary::ParameterSection decoded;
        std::string error;
        // Round trip: decode the encoded bytes, give mat the host's material type, then encode
        // again. The decode error is not checked; the bytes were just produced by the same
        // encoder.
        HostLibrary::DecodeParameterSection(pard, decoded, error);
        FindAddParByName(decoded.addPars, "mat")->typeID = APIParT_Mater;
        pard = HostLibrary::EncodeParameterSection(decoded.addPars, decoded.a, decoded.b, decoded.details);
        // The decoded handle belongs to this function and is disposed here, after re-encoding.
        HostDisposeAddPars(&decoded.addPars);
        // HEAD is part of the source but not of the expected output. The GDLP section with id 3 is
        // binary and holds an embedded zero byte, so its string is built with an explicit length
        // of 13.
        part.sections = {
            {FourCC("HEAD"), 0, "cabecalho"},
            {FourCC("CTXT"), 0, "Descricao"},
            {FourCC("2DSC"), 0, kUser2D},
            {FourCC("3DSC"), 0, kUser3D},
            {FourCC("VLSC"), 0, kUserParameters + "IF gs_cont_pen THEN x = 1\r\n"},
            {FourCC("GDLP"), 3, std::string("image/png\0abc", 13)},
            {FourCC("PARD"), 0, pard},
        };
        return part;
    }

    // Writes the part, makes the host see it and returns its library index. The first call adds
    // the sources folder as a library; later calls get and set the same library list again so the
    // host rescans the folder and finds the newly written file. Parts loaded in one test need
    // distinct names, since the lookup goes by name.
    std::int32_t Load(const PartFile& part, const std::u16string& fileName = u"fonte") {
        Host::Fixture::WritePart(sources, fileName, part);
        if (!added) {
            EXPECT_EQ(HostAddLibrary(IO::Location(sources)), NoError);
            added = true;
        } else {
            GS::Array<API_LibraryInfo> list;
            HostGetLibraries(&list, nullptr);
            HostSetLibraries(list);
        }
        // found{} zero-fills the record, so the name copied below ends in a zero without an
        // explicit terminator.
        API_LibPart found{};
        std::copy(part.name.begin(), part.name.end(), found.docu_UName);
        EXPECT_EQ(HostSearchLibraryPart(found), NoError);
        // Only the index is needed, so the location the search filled in is freed at once.
        HostFreeLocation(found.location);
        return found.index;
    }

    static std::string SectionText(const PartFile& part, const char (&code)[5]) {
        const HostLibrary::PartSection* section = HostLibrary::FindSection(part, FourCC(code));
        return section == nullptr ? std::string("<none>") : section->data;
    }
    // Codes come back in file order, so comparisons check both which sections exist and their
    // order.
    static std::vector<std::string> Codes(const PartFile& part) {
        std::vector<std::string> codes;
        for (const auto& section : part.sections)
            codes.push_back(HostLibrary::FourCCText(section.code));
        return codes;
    }
    // Decodes the PARD section and converts every record, with a filter that accepts all names. If
    // the part has no PARD or decoding fails, the result is an empty list and names and a are left
    // untouched. Names are appended in parameter order.
    static std::vector<ContractParameter> Parameters(const PartFile& part, std::vector<std::string>* names = nullptr,
                                                     double* a = nullptr) {
        HostLibrary::ParameterSection section;
        std::string error;
        const HostLibrary::PartSection* pard = HostLibrary::FindSection(part, FourCC("PARD"));
        if (pard == nullptr || !HostLibrary::DecodeParameterSection(pard->data, section, error))
            return {};
        std::vector<ContractParameter> list = ConvertAddPars(section.addPars, [](const char*) { return true; });
        if (names != nullptr)
            for (const ContractParameter& p : list)
                names->push_back(p.name);
        if (a != nullptr)
            *a = section.a;
        HostDisposeAddPars(&section.addPars);
        return list;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::filesystem::path sources;
    // Set after the first Load so later loads refresh the library list instead of adding the
    // folder a second time.
    bool added = false;
};

// A default request: no name is given, so the part is named Luminaria IES and placed in the
// library folder.
TEST_F(LuminairePartWriterTest, ObjectPartBecomesALuminairePart) {
    const std::int32_t source = Load(SourcePart());
    LuminairePartRequest request;
    request.sourceIndex = source;
    request.settings.iesFileName = "teste.ies";
    request.photometry.verticalAngles = {0, 90};
    request.photometry.horizontalAngles = {0};
    request.photometry.candela = {{100, 0}};
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    EXPECT_TRUE(result.messages.empty()) << result.messages.front();
    EXPECT_GT(result.libraryIndex, 0);
    EXPECT_EQ(result.name.ToUStr(), u"Luminaria IES");
    EXPECT_EQ(ToUtf8(result.folder), LibraryFolder().string());

    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    EXPECT_EQ(Host::Fixture::PartFileOf(result.libraryIndex), LibraryFolder() / "Luminaria IES.gsm");
    EXPECT_EQ(part.type, 5);
    // The parent no longer matches the source's parentUnId; it comes from the built-in library's
    // GUID container.
    EXPECT_EQ(part.parentUnId,
              LibraryPartUnIdText(BL::BuiltInLibraryMainGuidContainer::GetInstance().GetUnIDWithNullRevGuid(118)));
    // HEAD is not copied, and the remaining sections keep the source's order.
    EXPECT_EQ(Codes(part), (std::vector<std::string>{"CTXT", "2DSC", "3DSC", "VLSC", "GDLP", "PARD"}));
    // The generated block goes in front of the user's own script text, which follows unchanged.
    EXPECT_EQ(SectionText(part, "2DSC"), BuildLuminaire2DBlock() + kUser2D);
    EXPECT_EQ(SectionText(part, "3DSC"), BuildLuminaire3DBlock() + kUser3D);
    // gs_cont_pen is used by the parameter script, so it stays visible; the title gs_list goes with both children.
    EXPECT_EQ(SectionText(part, "VLSC"),
              BuildParameterScript("", {"gs_list", "gs_list_cost", "gs_list_note", "gs_fill_pen"}, "") +
                  kUserParameters + "IF gs_cont_pen THEN x = 1\r\n");
    // The picture section is copied byte for byte, including its embedded zero byte, and keeps its
    // id of 3.
    EXPECT_EQ(HostLibrary::FindSection(part, FourCC("GDLP"), 3)->data, std::string("image/png\0abc", 13));

    std::vector<std::string> names;
    double a = 0;
    const std::vector<ContractParameter> parameters = Parameters(part, &names, &a);
    // The source's a of 0.6 is carried over.
    EXPECT_EQ(a, 0.6);
    EXPECT_EQ(names.front(), "width");
    EXPECT_TRUE(Has(names, "mat")) << "the 3D script uses mat";
    // kdColourRendering is dropped, seoSplit is absent because the source holds no operator block,
    // and the contract adds kdContractVersion.
    EXPECT_FALSE(Has(names, "kdColourRendering"));
    EXPECT_FALSE(Has(names, "seoSplit"));
    EXPECT_TRUE(Has(names, "kdContractVersion"));
    EXPECT_EQ(FromAddPars(nullptr).size(), 0u);
    // The contract replaced the source's kdDimming, and the part reads back as the luminaire it was made from.
    Photometry::IesPhotometry readBack;
    const Photometry::ContractReadResult read = Photometry::ReadContractParameters(parameters, readBack);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(Photometry::ReadLuminaireSettings(parameters).iesFileName, "teste.ies");
    // kdDimming must no longer hold the source's 0.25: the contract's value took its place.
    for (const ContractParameter& p : parameters) {
        if (p.name == "kdDimming") {
            EXPECT_NE(p.value, 0.25);
        }
    }

    // Details come from the source.
    HostLibrary::ParameterSection section;
    std::string error;
    ASSERT_TRUE(
        HostLibrary::DecodeParameterSection(HostLibrary::FindSection(part, FourCC("PARD"))->data, section, error));
    // Part details such as autoHotspot come from the source's parameter section, not from
    // defaults.
    EXPECT_TRUE(section.details.autoHotspot);
    HostDisposeAddPars(&section.addPars);
}

// Regenerating from a generated part must give the same scripts, parameter names and parent as the
// first run. The generated blocks are recognized and replaced, not stacked a second time.
TEST_F(LuminairePartWriterTest, RegeneratingKeepsTheUsersTextAndIsIdempotent) {
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    request.name = ToUniString("Primeira");
    LuminairePartResult first;
    ASSERT_EQ(CreateLuminairePart(request, first), NoError);
    request.sourceIndex = first.libraryIndex;
    request.name = ToUniString("Segunda");
    LuminairePartResult second;
    ASSERT_EQ(CreateLuminairePart(request, second), NoError);
    PartFile a, b;
    ASSERT_TRUE(Host::Fixture::ReadPart(first.libraryIndex, a));
    ASSERT_TRUE(Host::Fixture::ReadPart(second.libraryIndex, b));
    // The casts turn each literal into the five-char array reference SectionText expects; every
    // code has four letters plus its terminator, so the view stays inside the literal.
    for (const char* code : {"2DSC", "3DSC", "VLSC"})
        EXPECT_EQ(SectionText(b, *reinterpret_cast<const char(*)[5]>(code)),
                  SectionText(a, *reinterpret_cast<const char(*)[5]>(code)))
            << code;
    std::vector<std::string> namesA, namesB;
    Parameters(a, &namesA);
    Parameters(b, &namesB);
    EXPECT_EQ(namesB, namesA);
    EXPECT_EQ(b.parentUnId, a.parentUnId) << "a lamp source keeps its own parent";
}

TEST_F(LuminairePartWriterTest, OperatorBlockGoesToTheTopAndAddsSeoSplitOnce) {
    PartFile source = SourcePart();
    // sections[3] is the 3DSC section in SourcePart's order. Its text before the operator block
    // ends up after the generated block.
    source.sections[3].data = "! antes\r\n" + kOperatorBlock + kUser3D;
    LuminairePartRequest request;
    request.sourceIndex = Load(source);
    LuminairePartResult kept;
    ASSERT_EQ(CreateLuminairePart(request, kept), NoError);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(kept.libraryIndex, part));
    // The expected order is operator block, generated block, then the rest of the source's text.
    EXPECT_EQ(SectionText(part, "3DSC"), kOperatorBlock + BuildLuminaire3DBlock() + "! antes\r\n" + kUser3D);
    std::vector<std::string> names;
    Parameters(part, &names);
    EXPECT_FALSE(Has(names, "seoSplit")) << "the source's own block adds no switch";

    const std::string fresh =
        std::string(kSolidOperatorStartMarker) + "\r\nBLOCK 9, 9, 9\r\n" + kSolidOperatorEndMarker + "\r\n";
    request.sourceIndex = kept.libraryIndex;
    // A block given in the request replaces the one in the source and, unlike the source's own
    // block, adds the seoSplit switch.
    request.operatorBlock = fresh;
    LuminairePartResult replaced;
    ASSERT_EQ(CreateLuminairePart(request, replaced), NoError);
    ASSERT_TRUE(Host::Fixture::ReadPart(replaced.libraryIndex, part));
    EXPECT_EQ(SectionText(part, "3DSC"), fresh + BuildLuminaire3DBlock() + "! antes\r\n" + kUser3D);
    names.clear();
    Parameters(part, &names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "seoSplit"), 1);

    // Third run from the replaced part with the same operatorBlock still set: seoSplit must not be
    // added again.
    request.sourceIndex = replaced.libraryIndex;
    LuminairePartResult again;
    ASSERT_EQ(CreateLuminairePart(request, again), NoError);
    ASSERT_TRUE(Host::Fixture::ReadPart(again.libraryIndex, part));
    names.clear();
    Parameters(part, &names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "seoSplit"), 1) << "never twice";
}

// keepSourceParameters keeps the source's values, such as kdDimming at 0.25. parameterValues are
// applied only to names the part has; a missing name such as kdAusente is reported and not added.
TEST_F(LuminairePartWriterTest, KeepingSourceParameters) {
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    request.keepSourceParameters = true;
    request.parameterValues = {Scalar("kdAusente", ContractParameterType::Real, 1),
                               Scalar("width", ContractParameterType::Length, 0.9)};
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    EXPECT_EQ(result.messages, std::vector<std::string>{"parametro kdAusente nao existe na peca e nao foi alterado"});
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    std::vector<std::string> names;
    const std::vector<ContractParameter> parameters = Parameters(part, &names);
    // Exactly once: the contract does not add a second kdDimming beside the kept one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "kdDimming"), 1);
    for (const ContractParameter& p : parameters) {
        if (p.name == "kdDimming") {
            EXPECT_EQ(p.value, 0.25) << "the source's value stays";
        }
        if (p.name == "width") {
            EXPECT_DOUBLE_EQ(p.value, 0.9);
        }
    }
    // Even when source parameters are kept, kdColourRendering is still dropped.
    EXPECT_FALSE(Has(names, "kdColourRendering"));
}

// The source has a 2D drawing, a 2D script holding only the generated block and its parameters,
// with no 3D or parameter script. The writer reports the missing 3D script and writes a 3D script
// holding only the light source.
TEST_F(LuminairePartWriterTest, SourceWithoutScripts) {
    PartFile source = SourcePart();
    source.sections = {
        {FourCC("2DDR"), 0, "desenho"}, {FourCC("2DSC"), 0, BuildLuminaire2DBlock()}, source.sections.back()};
    LuminairePartRequest request;
    request.sourceIndex = Load(source);
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    EXPECT_EQ(result.messages,
              std::vector<std::string>{"a peca de origem nao tinha script 3D; foi criado um so com a fonte de luz"});
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    // With no user text in the 2D script, a FRAGMENT2 line follows the generated block, while 2DDR
    // is copied unchanged.
    EXPECT_EQ(SectionText(part, "2DSC"), BuildLuminaire2DBlock() + "FRAGMENT2 ALL, 0\r\n");
    EXPECT_EQ(SectionText(part, "3DSC"), BuildLuminaire3DBlock());
    EXPECT_EQ(SectionText(part, "2DDR"), "desenho");
    std::vector<std::string> names;
    Parameters(part, &names);
    EXPECT_TRUE(Has(names, "mat")) << "a part with the generated 3D script only keeps mat";

    // A 3D script without mat and no 2D script; the new name and file name keep this part apart
    // from the first source.
    PartFile bare = SourcePart();
    bare.name = u"Sem planta";
    bare.sections = {{FourCC("3DSC"), 0, "BLOCK 1, 1, 1\r\n"}, source.sections.back()};
    request.sourceIndex = Load(bare, u"sem-planta");
    // result is reused and still holds exactly one message, so each call starts from an empty
    // message list.
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    EXPECT_EQ(result.messages, std::vector<std::string>{"a peca de origem desenha a planta sem script 2D: o marcador "
                                                        "do centro e o texto do circuito nao aparecem"});
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    names.clear();
    Parameters(part, &names);
    EXPECT_FALSE(Has(names, "mat")) << "a 3D script without mat drops the source's material parameter";
}

// Two fill attributes are added and only the second has subType 2. The written kdSymbolFill must
// hold that attribute's index, whatever symbolFill the request held.
TEST_F(LuminairePartWriterTest, PlanSymbolFillIsTheProjectsSolidFill) {
    Host::Value solid = Host::Value::MakeObject();
    solid["subType"] = 2;
    Host::Fixture::AddAttribute(3, "Vazio", Host::Value::MakeObject());
    const API_AttributeIndex fill = Host::Fixture::AddAttribute(3, "Solido", solid);
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    request.settings.symbolFill = 77;
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    bool found = false;
    for (const ContractParameter& p : Parameters(part)) {
        if (p.name == "kdSymbolFill") {
            found = true;
            EXPECT_EQ(p.value, fill) << "whatever the request held";
        }
    }
    EXPECT_TRUE(found);
}

// A second run with the same name gets _2 on both the part name and its file name.
TEST_F(LuminairePartWriterTest, TakenNameGetsANumber) {
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    request.name = ToUniString("Spot");
    LuminairePartResult first, second;
    ASSERT_EQ(CreateLuminairePart(request, first), NoError);
    ASSERT_EQ(CreateLuminairePart(request, second), NoError);
    EXPECT_EQ(second.name.ToUStr(), u"Spot_2");
    EXPECT_EQ(Host::Fixture::PartFileOf(second.libraryIndex).filename(), "Spot_2.gsm");
}

// A name another run is writing right now (it holds it until its file stands) is taken too.
TEST_F(LuminairePartWriterTest, ANameAnotherRunIsWritingGetsANumber) {
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    request.name = ToUniString("Spot");
    // The folder must exist before a name in it can be held.
    std::filesystem::create_directories(LibraryFolder());
    Platform::HeldFileName other;
    // Holding Spot.gsm stands for another run still writing that file; other stays in scope for
    // the whole call.
    ASSERT_EQ(Platform::HoldFileName(LibraryFolder() / "Spot.gsm", other), Platform::FileNameHold::Held);
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    EXPECT_EQ(result.name.ToUStr(), u"Spot_2");
    EXPECT_EQ(Host::Fixture::PartFileOf(result.libraryIndex).filename(), "Spot_2.gsm");
    // The held name never gets a file from this run.
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Spot.gsm"));
}

// With the parameter section builder switched off, the call fails with its error code and leaves
// no trace. The result has index 0 and an empty name, the last message carries the code, no file
// is written and the loaded part count stays the same.
TEST_F(LuminairePartWriterTest, FailedParameterSectionWritesNothing) {
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    const int before = Host::Fixture::LoadedPartCount();
    Host::Fixture::SwitchOff("HostBuildParameterSection");
    LuminairePartResult result;
    EXPECT_EQ(CreateLuminairePart(request, result), APIERR_NOTOFFERED);
    EXPECT_EQ(result.libraryIndex, 0);
    EXPECT_TRUE(result.name.IsEmpty());
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages.back(), "a lista de parametros nao pode ser montada (" +
                                          std::to_string(static_cast<std::int32_t>(APIERR_NOTOFFERED)) + ")");
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Luminaria IES.gsm"));
    EXPECT_EQ(Host::Fixture::LoadedPartCount(), before);
}

// 4711 is an index no loaded part has, so the call fails at once with APIERR_BADINDEX.
TEST_F(LuminairePartWriterTest, UnreadableSourceAndSections) {
    LuminairePartRequest request;
    request.sourceIndex = 4711;
    LuminairePartResult result;
    EXPECT_EQ(CreateLuminairePart(request, result), APIERR_BADINDEX);
    request.sourceIndex = Load(SourcePart());
    // A section that cannot be read does not stop the run: it is reported, CTXT first, and left
    // out of the copy.
    Host::Fixture::SwitchOff("HostGetLibraryPartSection");
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    EXPECT_EQ(result.messages.front(), "secao CTXT nao pode ser lida (" +
                                           std::to_string(static_cast<std::int32_t>(APIERR_NOTOFFERED)) +
                                           ") e nao foi copiada");
    // Passing false switches the section reads back on before the allocation failure is tried on
    // its own.
    Host::Fixture::SwitchOff("HostGetLibraryPartSection", false);
    // Making allocations fail from the first one on must end in an error; the -1 afterwards turns
    // this off again so teardown can run.
    Host::Fixture::FailAllocationAfter(0);
    EXPECT_NE(CreateLuminairePart(request, result), NoError);
    Host::Fixture::FailAllocationAfter(-1);
}

TEST_F(LuminairePartWriterTest, RealPhotometryRoundTrips) {
    // The real IES file comes from SOLVANE_TESTDATA_DIR; the test is skipped rather than failed
    // when it is absent.
    std::ifstream in(std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/cu-3.ies", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "test data missing";
    std::stringstream text;
    text << in.rdbuf();
    LuminairePartRequest request;
    ASSERT_TRUE(Photometry::ReadIesText(text.str(), request.photometry).ok);
    request.sourceIndex = Load(SourcePart());
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    Photometry::IesPhotometry back;
    // The photometry must read back from the contract parameters with the same angles, the same
    // number of candela rows and the same first row.
    ASSERT_TRUE(Photometry::ReadContractParameters(Parameters(part), back).ok);
    EXPECT_EQ(back.verticalAngles, request.photometry.verticalAngles);
    EXPECT_EQ(back.horizontalAngles, request.photometry.horizontalAngles);
    ASSERT_EQ(back.candela.size(), request.photometry.candela.size());
    EXPECT_EQ(back.candela.front(), request.photometry.candela.front());
}

// UnusedStandardParameters lists standard parameters the given script text does not use. Names
// match regardless of case. A title counts as used while any child is used; a used title does not
// keep its children.
TEST_F(LuminairePartWriterTest, UnusedStandardParametersRespectTitles) {
    LuminairePartRequest request;
    request.sourceIndex = Load(SourcePart());
    double a = 0, b = 0;
    API_AddParType** list = nullptr;
    // The call allocates the list, which is disposed at the end of the test.
    ASSERT_EQ(HostGetLibraryPartParams(request.sourceIndex, &a, &b, &list), NoError);
    EXPECT_EQ(UnusedStandardParameters(list, "x = gs_list_note"),
              (std::vector<std::string>{"gs_list_cost", "gs_cont_pen", "gs_fill_pen"}));
    EXPECT_EQ(UnusedStandardParameters(list, "GS_CONT_PEN GS_FILL_PEN gs_list"),
              (std::vector<std::string>{"gs_list_cost", "gs_list_note"}));
    HostDisposeAddPars(&list);
}

} // namespace
} // namespace Kandelor::Archicad
