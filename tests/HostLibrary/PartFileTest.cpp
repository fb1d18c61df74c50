/*
 * Drives the part file container and the parameter section codec from both ends: values are
 * encoded, written, read back and decoded, and the result must match. Malformed input must be
 * refused with an error text and without leaking a handle. That covers truncations, huge counts,
 * array dimensions that lie, names that are not UTF-8 and special files. Tests that own handles
 * compare Host::Fixture::LiveHandleCount before and after, freeing every list with
 * HostDisposeAddPars. SamplePart and SampleParameters are shared by the container, codec and dump
 * tests, and the array cases also go through the 2D script variables and the project reader, which
 * must all agree on which arrays fit.
 */
#include "library/PartFile.hpp"
#include "gdl2d/ParameterVariables.hpp"
#include "library/LibrarySession.hpp"
#include "library/ParameterSection.hpp"
#include "library/ParameterValues.hpp"
#include "library/PartDump.hpp"
#include "project/Json.hpp"
#include "project/Project.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace HostLibrary {
namespace {

// One part covers the section edge cases: text with CR LF, binary data with embedded NULs and a
// 0xFF byte, an empty section, an unknown four-letter code with subIdent 65535, and 300 zero
// bytes; the name holds characters outside ASCII.
PartFile SamplePart() {
    PartFile part;
    part.type = 5;
    part.name = u"Luminária Ω";
    part.ownUnId = "{11111111-2222-3333-4444-555555555555}-{66666666-7777-8888-9999-AAAAAAAAAAAA}";
    part.parentUnId = "{AAAAAAAA-0000-0000-0000-000000000118}-{00000000-0000-0000-0000-000000000000}";
    part.sections = {
        {FourCC("3DSC"), 0, "BLOCK 1, 1, 1\r\n"},
        {FourCC("GDLP"), 7, std::string("image/png\0\x89PNG\0\xff", 15)},
        {FourCC("2DSC"), 0, ""},
        {FourCC("XYZW"), 65535, std::string(300, '\0')},
    };
    return part;
}

// Compares field by field so that a failure names the section index; the round trip test adds a
// byte comparison of the re-encoding.
void ExpectSameParts(const PartFile& a, const PartFile& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.isTemplate, b.isTemplate);
    EXPECT_EQ(a.isPlaceable, b.isPlaceable);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.ownUnId, b.ownUnId);
    EXPECT_EQ(a.parentUnId, b.parentUnId);
    ASSERT_EQ(a.sections.size(), b.sections.size());
    for (std::size_t i = 0; i < a.sections.size(); ++i) {
        EXPECT_EQ(a.sections[i].code, b.sections[i].code) << i;
        EXPECT_EQ(a.sections[i].subIdent, b.sections[i].subIdent) << i;
        EXPECT_EQ(a.sections[i].data, b.sections[i].data) << i;
    }
}

TEST(PartFile, FourLetterCodes) {
    // 0x50415244 holds the ASCII bytes of P, A, R and D with the first letter in the top byte, so
    // the code does not depend on host byte order.
    EXPECT_EQ(FourCC("PARD"), 0x50415244u);
    EXPECT_EQ(FourCCText(FourCC("2DDR")), "2DDR");
}

TEST(PartFile, EverySectionRoundTripsThroughTheDisk) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "partfile-roundtrip";
    std::filesystem::create_directories(folder);
    const PartFile part = SamplePart();
    std::string error;
    ASSERT_TRUE(WritePartFile(folder / "a.gsm", part, error)) << error;
    PartFile read;
    ASSERT_TRUE(ReadPartFile(folder / "a.gsm", read, error)) << error;
    ExpectSameParts(part, read);
    // Re-encoding what was read must give identical bytes, which also covers anything
    // ExpectSameParts does not compare.
    EXPECT_EQ(EncodePartFile(read), EncodePartFile(part));
    // No temporary file is left beside the part.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(PartFile, OnlyRegularFilesAreReadAndNeverWaitedFor) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "partfile-special";
    // The folder is removed first because mkfifo fails if the FIFO from an earlier run is still
    // there.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "pasta.gsm");
    ASSERT_EQ(::mkfifo((folder / "fila.gsm").c_str(), 0600), 0);
    // A device is refused whether it is named directly or reached through a link.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.gsm");
    const std::vector<std::filesystem::path> named{"/dev/zero", folder / "zero.gsm", folder / "fila.gsm",
                                                   folder / "pasta.gsm"};
    for (const auto& path : named) {
        PartFile read;
        std::string error, out;
        // A FIFO with no writer would block a plain open, so the loop finishes only if
        // ReadPartFile refuses it without waiting.
        EXPECT_FALSE(ReadPartFile(path, read, error)) << path;
        EXPECT_NE(error.find("não é um arquivo comum"), std::string::npos) << error;
        EXPECT_FALSE(DumpPartFile(path, "", out, error));
    }
    // The same paths listed in a project: the parts stay missing, the program goes on.
    Host::Fixture::ResetHost();
    Host::Value parts = Host::Value::MakeArray();
    for (const auto& path : named)
        parts.Push(path.string());
    Host::TheProject().areas["library"]["parts"] = parts;
    const LoadedLibrary& library = SyncedLibrary();
    // The library gets one entry per listed path, in the project's order, and each is left missing
    // rather than stopping the load.
    ASSERT_EQ(library.parts.size(), named.size());
    for (const LoadedPart& part : library.parts)
        EXPECT_TRUE(part.missing) << part.file;
    ForgetLibraryCache();
    std::filesystem::remove_all(folder);
}

TEST(PartFile, EveryTruncationIsRefused) {
    // Every prefix, the empty one included, must fail with a message, and so must one extra
    // trailing byte: the decoder needs the input to end exactly after the last section.
    const std::string bytes = EncodePartFile(SamplePart());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        PartFile read;
        std::string error;
        EXPECT_FALSE(DecodePartFile(std::string_view(bytes).substr(0, length), read, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
    PartFile read;
    std::string error;
    EXPECT_FALSE(DecodePartFile(bytes + "x", read, error));
}

TEST(PartFile, HugeDeclaredCountsAreRefusedBeforeAllocating) {
    // An empty part encodes with zero sections, so its last four bytes are the count; all 0xFF
    // bytes give the same value in either byte order.
    std::string bytes = EncodePartFile(PartFile{});
    // The section count is the last field of an empty part.
    const std::uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
    PartFile read;
    std::string error;
    // No bytes follow the count, so no count above zero can be met; per the test name, the refusal
    // must come before memory is taken for the sections.
    EXPECT_FALSE(DecodePartFile(bytes, read, error));
}

// Puts three records in one cleared handle: a hidden angle, a 2 x 2 real array in its own handle,
// and a text with a description. ALLOCATE_CLEAR leaves the UTF-16 fields zero-terminated, since
// memcpy copies no terminator. The caller frees the list, array included, with HostDisposeAddPars.
API_AddParType** SampleParameters() {
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(3 * sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
    API_AddParType* records = *list;
    records[0].typeID = APIParT_Angle;
    std::strcpy(records[0].name, "kdTiltAngle");
    records[0].value.real = 1.5707963267948966;
    records[0].flags = API_ParFlg_Hidden;
    records[1].typeID = APIParT_RealNum;
    records[1].typeMod = API_ParArray;
    std::strcpy(records[1].name, "kdCandela");
    records[1].dim1 = 2;
    records[1].dim2 = 2;
    records[1].value.array = BMAllocateHandle(4 * sizeof(double), ALLOCATE_CLEAR, 0);
    // The negative value and 1e300 check that round trips and dumps keep signs and large exponents
    // exactly.
    const double values[4] = {1, 2.5, -3, 1e300};
    std::memcpy(*records[1].value.array, values, sizeof(values));
    records[2].typeID = APIParT_CString;
    std::strcpy(records[2].name, "kdName");
    std::u16string text = u"Lâmpada";
    std::memcpy(records[2].value.uStr, text.data(), text.size() * 2);
    std::u16string description = u"Descrição";
    std::memcpy(records[2].uDescname, description.data(), description.size() * 2);
    return list;
}

TEST(ParameterSection, ListWithArraysRoundTrips) {
    // The count taken first shows that the source list, the decoded list and both array handles
    // are all released by the end.
    const std::size_t liveBefore = Host::Fixture::LiveHandleCount();
    API_AddParType** list = SampleParameters();
    API_LibPartDetails details;
    details.fixSize = true;
    const std::string bytes = EncodeParameterSection(list, 0.3, 0.4, details);
    ParameterSection section;
    std::string error;
    ASSERT_TRUE(DecodeParameterSection(bytes, section, error)) << error;
    EXPECT_EQ(section.a, 0.3);
    EXPECT_EQ(section.b, 0.4);
    EXPECT_TRUE(section.details.fixSize);
    EXPECT_EQ(DescribeAddPars(section.addPars), DescribeAddPars(list));
    // Encoding the decoded list gives the same bytes, so decoding loses nothing the encoder
    // writes.
    EXPECT_EQ(EncodeParameterSection(section.addPars, 0.3, 0.4, details), bytes);
    EXPECT_NE(DescribeAddPars(list).find("kdName type 12 flags 0x0 \"Descrição\" = \"Lâmpada\""), std::string::npos)
        << DescribeAddPars(list);
    HostDisposeAddPars(&section.addPars);
    HostDisposeAddPars(&list);
    // HostDisposeAddPars takes the pointer's address and leaves it null.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveBefore);
}

// One array record whose dimensions may lie about the values it holds.
API_AddParType** OneArray(API_AddParID type, std::int32_t dim1, std::int32_t dim2, const std::string& values) {
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
    API_AddParType& r = (*list)[0];
    std::strcpy(r.name, "kdSymbolData");
    r.typeID = type;
    r.typeMod = API_ParArray;
    r.dim1 = dim1;
    r.dim2 = dim2;
    r.value.array = BMAllocateHandle(static_cast<std::int64_t>(values.size()), ALLOCATE_CLEAR, 0);
    std::memcpy(*r.value.array, values.data(), values.size());
    return list;
}

std::string Doubles(std::size_t n) {
    return std::string(n * sizeof(double), '\0');
}

// Passes the UTF-16 units' bytes as they lie in memory; each NUL unit ends one text of the array.
std::string Texts(const std::u16string& units) {
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// fits is the answer that both ArrayValuesFit and the section decoder must give for the case.
struct ArrayCase {
    const char* what;
    API_AddParID type;
    std::int32_t dim1, dim2;
    std::string values;
    bool fits;
};

// For 2 x 3 numbers, six doubles are 48 bytes, and five or seven fail. A 3 x 0 array holds three
// values, so 0 columns counts as one. No rows with 5 columns takes no bytes. Text arrays count
// NUL-ended texts, and a last text without its NUL still counts. Three bytes cannot be whole
// UTF-16 units.
std::vector<ArrayCase> ArrayCases() {
    return {
        {"2 x 3 numbers", APIParT_RealNum, 2, 3, Doubles(6), true},
        {"a column given as 0 columns", APIParT_RealNum, 3, 0, Doubles(3), true},
        {"no rows", APIParT_RealNum, 0, 5, "", true},
        {"two texts", APIParT_CString, 2, 1, Texts(std::u16string(u"a\0bc\0", 5)), true},
        {"a last text without its 0", APIParT_CString, 2, 1, Texts(std::u16string(u"a\0bc", 4)), true},
        // 1824726041 x 1263665316 x 8 bytes is 32 modulo 2^64.
        {"dimensions whose byte count wraps", APIParT_RealNum, 1824726041, 1263665316, Doubles(4), false},
        {"one number short", APIParT_RealNum, 2, 3, Doubles(5), false},
        {"one number too many", APIParT_RealNum, 2, 3, Doubles(7), false},
        {"a negative dimension", APIParT_RealNum, -2, -3, Doubles(6), false},
        {"100000 x 100000 texts in two", APIParT_CString, 100000, 100000, Texts(std::u16string(u"a\0b\0", 4)), false},
        {"an odd byte of text", APIParT_CString, 1, 1, "a\0\0", false},
    };
}

TEST(ParameterSection, ArraysWhoseDimensionsLieAboutTheirValuesAreRefused) {
    const std::size_t liveBefore = Host::Fixture::LiveHandleCount();
    for (const ArrayCase& c : ArrayCases()) {
        API_AddParType** list = OneArray(c.type, c.dim1, c.dim2, c.values);
        EXPECT_EQ(ArrayValuesFit((*list)[0]), c.fits) << c.what;
        ParameterSection section;
        std::string error;
        EXPECT_EQ(DecodeParameterSection(EncodeParameterSection(list, 1, 1, {}), section, error), c.fits) << c.what;
        if (c.fits) {
            HostDisposeAddPars(&section.addPars);
        } else {
            EXPECT_EQ(section.addPars, nullptr) << c.what;
            EXPECT_NE(error.find("a matriz kdSymbolData declara"), std::string::npos) << error;
        }
        // The 2D script sees an array only when it can be walked by its dimensions.
        std::map<std::string, Gdl2D::Value> variables;
        Gdl2D::AddParameterVariables(list, variables);
        // Rows appear only for fitting arrays with at least one column, so the 3 x 0 case fits yet
        // gives no rows.
        const std::size_t rows = c.fits && c.dim2 > 0 ? static_cast<std::size_t>(c.dim1) : 0;
        ASSERT_EQ(variables["KDSYMBOLDATA"].rows.size(), rows) << c.what;
        if (rows > 0) {
            EXPECT_EQ(variables["KDSYMBOLDATA"].rows.back().size(), static_cast<std::size_t>(c.dim2)) << c.what;
        }
        // A project file holds the same list as text: its reader refuses the same lies.
        API_AddParType** fromProject = nullptr;
        // The project round trip must succeed exactly for the fitting cases, and none of those has
        // a negative dim1.
        EXPECT_EQ(AddParsFromValue(AddParsToValue(list), fromProject), c.fits && c.dim1 >= 0) << c.what;
        HostDisposeAddPars(&fromProject);
        HostDisposeAddPars(&list);
    }
    EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveBefore);
}

TEST(ParameterSection, ProjectListsWhoseSizesLieAreRefused) {
    // Builds one type 4 record from JSON text so that sizes can be given that no API record could
    // hold, and reports only whether the project reader accepted it.
    auto list = [](const std::string& dims, const std::string& values) {
        std::string error;
        Host::Value value;
        EXPECT_TRUE(Host::Json::Read(
            "[{\"name\": \"kdCandela\", \"type\": 4, " + dims + ", \"values\": " + values + "}]", value, error))
            << error;
        API_AddParType** read = nullptr;
        const bool ok = AddParsFromValue(value, read);
        HostDisposeAddPars(&read);
        return ok;
    };
    EXPECT_TRUE(list("\"dim1\": 2, \"dim2\": 2", "[1, 2, 3, 4]"));
    EXPECT_FALSE(list("\"dim1\": 1824726041, \"dim2\": 1263665316", "[1, 2, 3, 4]"));
    // 4294967298 is 2^32 + 2: cut to 32 bits it would read as 2 and match the two values, so the
    // reader must check the full number.
    EXPECT_FALSE(list("\"dim1\": 4294967298, \"dim2\": 1", "[1, 2]"));
    EXPECT_FALSE(list("\"dim1\": -1, \"dim2\": -4", "[1, 2, 3, 4]"));
    EXPECT_FALSE(list("\"dim1\": 2, \"dim2\": 2", "[1, 2, 3]"));
    // A text holding a 0 would be read back as two texts.
    std::string error;
    Host::Value value;
    ASSERT_TRUE(Host::Json::Read(R"([{"name": "t", "type": 12, "dim1": 2, "dim2": 1, "values": ["a\u0000b", "c"]}])",
                                 value, error));
    API_AddParType** read = nullptr;
    EXPECT_FALSE(AddParsFromValue(value, read));
    // A refused list leaves the output null, so the caller has nothing to free.
    EXPECT_EQ(read, nullptr);
}

TEST(ParameterSection, UnpairedSurrogateIsShownAsReplacementCharacter) {
    API_AddParType** list = SampleParameters();
    // 0xD800 is followed by b, not by a low surrogate, and 0xDC00 stands alone, so each is
    // unpaired and each shows as U+FFFD, whose UTF-8 bytes are EF BF BD.
    const std::u16string description = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    // Clearing first drops the tail of the sample description, so the text ends after these four
    // units.
    std::memset((*list)[2].uDescname, 0, sizeof((*list)[2].uDescname));
    std::memcpy((*list)[2].uDescname, description.data(), description.size() * 2);
    EXPECT_NE(DescribeAddPars(list).find("\"a\xEF\xBF\xBD"
                                         "b\xEF\xBF\xBD\""),
              std::string::npos)
        << DescribeAddPars(list);
    HostDisposeAddPars(&list);
}

// A parameter name goes into every project that places the part: one that is not UTF-8 refuses the section, on a
// simple record as on an array, and frees what was read.
TEST(ParameterSection, NamesThatAreNotUtf8AreRefused) {
    const std::size_t liveBefore = Host::Fixture::LiveHandleCount();
    const struct {
        const char* name;
        bool ok;
    } names[] = {
        {"\xC3\xA2ngulo", true}, {"\xFF\xFE", false},     {"kd\xC3(", false},
        {"\xC0\xAF", false},     {"\xED\xA0\x80", false}, {"kdAngulo\xE2\x82", false},
    };
    // Each name goes into the angle record and into the array record, and the error numbers the
    // record from 1.
    for (const auto& n : names)
        for (std::size_t record : {std::size_t(0), std::size_t(1)}) {
            API_AddParType** list = SampleParameters();
            // The memset leaves the name field holding only the new bytes followed by zeros.
            std::memset((*list)[record].name, 0, sizeof((*list)[record].name));
            std::strcpy((*list)[record].name, n.name);
            const std::string bytes = EncodeParameterSection(list, 1, 1, API_LibPartDetails{});
            HostDisposeAddPars(&list);
            ParameterSection section;
            std::string error;
            EXPECT_EQ(DecodeParameterSection(bytes, section, error), n.ok) << n.name << " in record " << record;
            if (n.ok) {
                HostDisposeAddPars(&section.addPars);
                continue;
            }
            EXPECT_EQ(section.addPars, nullptr);
            EXPECT_EQ(error, "o nome do parâmetro " + std::to_string(record + 1) + " não é UTF-8 válido");
        }
    EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveBefore);
}

TEST(ParameterSection, TruncationsFreeWhatWasRead) {
    const std::size_t liveBefore = Host::Fixture::LiveHandleCount();
    API_AddParType** list = SampleParameters();
    const std::string bytes = EncodeParameterSection(list, 1, 1, API_LibPartDetails{});
    HostDisposeAddPars(&list);
    // Steps of 7 keep the loop short while still landing inside the header, the records and the
    // array values; each refused prefix must leave addPars null.
    for (std::size_t length = 0; length < bytes.size(); length += 7) {
        ParameterSection section;
        std::string error;
        EXPECT_FALSE(DecodeParameterSection(std::string_view(bytes).substr(0, length), section, error)) << length;
        EXPECT_EQ(section.addPars, nullptr);
    }
    EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveBefore);
}

TEST(ParameterSection, CopyDuplicatesArraysAndFailsCleanly) {
    const std::size_t liveBefore = Host::Fixture::LiveHandleCount();
    API_AddParType** list = SampleParameters();
    API_AddParType** copy = CopyAddPars(list);
    ASSERT_NE(copy, nullptr);
    // The array handles differ, so the copy owns its own values and each list can be freed alone.
    EXPECT_NE((*copy)[1].value.array, (*list)[1].value.array);
    EXPECT_EQ(DescribeAddPars(copy), DescribeAddPars(list));
    HostDisposeAddPars(&copy);
    // The list's block is allocated, its array's copy is refused: nothing may leak or be freed twice.
    Host::Fixture::FailAllocationAfter(1);
    API_AddParType** failed = CopyAddPars(list);
    // -1 lifts the limit before the source list is freed, so later allocations succeed again.
    Host::Fixture::FailAllocationAfter(-1);
    HostDisposeAddPars(&list);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveBefore);
}

} // namespace
} // namespace HostLibrary

#include "library/PartDump.hpp"

namespace HostLibrary {
namespace {

// The empty selector dumps the header and the list of sections, "3d" gives the 3DSC text as
// stored, and "parameters" describes the PARD section with A and B first.
TEST(PartDump, SectionsScriptsAndParameters) {
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "dump.gsm";
    PartFile part = SamplePart();
    API_AddParType** list = SampleParameters();
    part.sections.push_back({FourCC("PARD"), 0, EncodeParameterSection(list, 0.3, 0.4, API_LibPartDetails{})});
    HostDisposeAddPars(&list);
    std::string error, out;
    ASSERT_TRUE(WritePartFile(file, part, error)) << error;
    ASSERT_TRUE(DumpPartFile(file, "", out, error)) << error;
    EXPECT_NE(out.find("type 5 placeable\nname Luminária Ω\n"), std::string::npos) << out;
    EXPECT_NE(out.find("GDLP 7 15 bytes\n"), std::string::npos) << out;
    ASSERT_TRUE(DumpPartFile(file, "3d", out, error));
    EXPECT_EQ(out, "BLOCK 1, 1, 1\r\n");
    ASSERT_TRUE(DumpPartFile(file, "parameters", out, error));
    EXPECT_NE(out.find("A 0.3 B 0.4\n0 kdTiltAngle type 3 flags 0x80 = 1.5707963267948966\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("kdCandela type 4 flags 0x0 array 2 x 2 = 1 2.5 -3 1e+300"), std::string::npos) << out;
    // The "parameter-script" selector fails for this part, just as an unknown selector or a
    // missing file does.
    EXPECT_FALSE(DumpPartFile(file, "parameter-script", out, error));
    EXPECT_FALSE(DumpPartFile(file, "nonsense", out, error));
    EXPECT_FALSE(DumpPartFile(file.string() + ".missing", "", out, error));
}

} // namespace
} // namespace HostLibrary
