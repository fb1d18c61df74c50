/*
 * Tests turning a luminaire's parameter list back into an IesPhotometry. Most tests start from
 * what WriteContractParameters makes of a small photometry, change one parameter by name, call
 * ReadContractParameters, and check its ok flag, error text, reported contract version, warnings,
 * and what it left in the photometry. The failure table pins every range, size, order, finiteness
 * and light bound the reader enforces, with the exact message for each. Further tests cover angle
 * tables of any span, the older round-opening form, angles snapped to a symmetry boundary, zeros,
 * the tilt modes, optional keywords, keyword-line parsing, luminaire settings, and the small
 * helper readers.
 */
#include "Photometry/ContractReader.hpp"
#include "Photometry/ContractWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Kandelor::Photometry {
namespace {

using Type = ContractParameterType;
using Parameters = std::vector<ContractParameter>;

// Three vertical and three horizontal angles give nine candela values. The candela table holds one
// row per horizontal angle, each with one value per vertical angle, as the size check on the read
// table confirms. The keywords and watts give the reader values to carry through.
IesPhotometry SmallPhotometry() {
    IesPhotometry ies;
    ies.keywords = {{"MANUFAC", "Solvane"}, {"LUMCAT", "X-1"}};
    ies.verticalAngles = {0, 45, 90};
    ies.horizontalAngles = {0, 90, 180};
    ies.candela = {{100, 80, 10}, {100, 70, 5}, {100, 60, 0}};
    ies.inputWatts = 12.5;
    return ies;
}

// Parameters as the writer emits them with default settings. They carry contract version 7, the
// value the failure table and FindAndSmallReaders expect.
Parameters Written() {
    return WriteContractParameters(SmallPhotometry(), LuminaireSettings{});
}

// Returns the first parameter of that name by reference, so a case can edit it in place. A name
// that is not present throws, making a misspelt name fail the test instead of changing nothing.
ContractParameter& Get(Parameters& parameters, const std::string& name) {
    for (ContractParameter& p : parameters)
        if (p.name == name)
            return p;
    throw std::runtime_error("no parameter " + name);
}

// Erases every parameter with that name, which makes the reader see it as absent.
void Remove(Parameters& parameters, const std::string& name) {
    std::erase_if(parameters, [&](const ContractParameter& p) { return p.name == name; });
}

// Rewrites a table parameter as one column of the given values, with its row count kept equal to
// the number of values. The reader checks that count against the angle tables; candela and tilt
// factors are the checked cases.
void SetTable(Parameters& parameters, const std::string& name, std::vector<double> values) {
    ContractParameter& p = Get(parameters, name);
    p.rows = static_cast<std::int32_t>(values.size());
    p.columns = 1;
    p.values = std::move(values);
}

// Only the version number changes. The same nine candela values must read under every version the
// reader accepts.
TEST(ContractReader, EveryVersionFromOneToSevenReads) {
    for (int version = 1; version <= 7; ++version) {
        Parameters parameters = Written();
        Get(parameters, "kdContractVersion").value = version;
        IesPhotometry ies;
        const ContractReadResult result = ReadContractParameters(parameters, ies);
        EXPECT_TRUE(result.ok) << version << ": " << result.error;
        EXPECT_EQ(result.contractVersion, version);
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(ies.candela, SmallPhotometry().candela) << version;
    }
}

// version is the contract version the reader reports even when it fails. It is 0 when the version
// itself could not be read as a number.
struct Failure {
    const char* name;
    std::function<void(Parameters&)> change;
    const char* error;
    std::int32_t version;
};

TEST(ContractReader, Failures) {
    // The version is rounded away from zero and clamped: 7.5 reports 8, and 1e300 reports
    // 2147483647; both are then refused as too new. The accepted ranges are photometric type 1 to
    // 3, units 1 to 2 and tilt mode 0 to 2. Type 3 passes that range check and is refused later
    // with its own message.
    const Failure failures[] = {
        {"too new", [](Parameters& p) { Get(p, "kdContractVersion").value = 8; },
         "luminaria com versao de contrato 8 (este Solvane entende ate a 7)", 8},
        {"version 0", [](Parameters& p) { Get(p, "kdContractVersion").value = 0; },
         "luminaria com versao de contrato 0 (este Solvane entende ate a 7)", 0},
        {"version rounds away from zero", [](Parameters& p) { Get(p, "kdContractVersion").value = 7.5; },
         "luminaria com versao de contrato 8 (este Solvane entende ate a 7)", 8},
        {"huge version", [](Parameters& p) { Get(p, "kdContractVersion").value = 1e300; },
         "luminaria com versao de contrato 2147483647 (este Solvane entende ate a 7)", 2147483647},
        {"no version", [](Parameters& p) { Remove(p, "kdContractVersion"); },
         "parametro ausente ou de tipo errado: kdContractVersion", 0},
        {"version as text", [](Parameters& p) { Get(p, "kdContractVersion").type = Type::String; },
         "parametro ausente ou de tipo errado: kdContractVersion", 0},
        {"version as table", [](Parameters& p) { Get(p, "kdContractVersion").type = Type::RealArray; },
         "parametro ausente ou de tipo errado: kdContractVersion", 0},
        {"lamp count missing", [](Parameters& p) { Remove(p, "kdLampCount"); },
         "parametro ausente ou de tipo errado: kdLampCount", 7},
        {"input watts as text", [](Parameters& p) { Get(p, "kdInputWatts").type = Type::String; },
         "parametro ausente ou de tipo errado: kdInputWatts", 7},
        {"tilt mode missing", [](Parameters& p) { Remove(p, "kdTiltMode"); },
         "parametro ausente ou de tipo errado: kdTiltMode", 7},
        {"photometric type 4", [](Parameters& p) { Get(p, "kdPhotometricType").value = 4; },
         "tipo fotometrico, unidade ou modo de TILT fora da faixa", 7},
        {"photometric type 0", [](Parameters& p) { Get(p, "kdPhotometricType").value = 0; },
         "tipo fotometrico, unidade ou modo de TILT fora da faixa", 7},
        {"units type 0", [](Parameters& p) { Get(p, "kdUnitsType").value = 0; },
         "tipo fotometrico, unidade ou modo de TILT fora da faixa", 7},
        {"units type 3", [](Parameters& p) { Get(p, "kdUnitsType").value = 3; },
         "tipo fotometrico, unidade ou modo de TILT fora da faixa", 7},
        {"tilt mode 3", [](Parameters& p) { Get(p, "kdTiltMode").value = 3; },
         "tipo fotometrico, unidade ou modo de TILT fora da faixa", 7},
        {"tilt mode -1", [](Parameters& p) { Get(p, "kdTiltMode").value = -1; },
         "tipo fotometrico, unidade ou modo de TILT fora da faixa", 7},
        {"tilt factors short",
         [](Parameters& p) {
             // Tilt mode 1 reads the tilt from the two tables. Here 5 angles meet 4 factors, and
             // the message names the factors table as the short one.
             Get(p, "kdTiltMode").value = 1;
             SetTable(p, "kdTiltAngles", {0, 10, 20, 30, 40});
             SetTable(p, "kdTiltFactors", {1, 1, 1, 1});
         },
         "tabela kdTiltFactors com 4 valores, esperados 5", 7},
        {"tilt angles missing",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             // In mode 1 the angle table is required; without it the reader reports it as a
             // missing table.
             Remove(p, "kdTiltAngles");
         },
         "tabela ausente: kdTiltAngles", 7},
        {"tilt geometry missing",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             // The tilt geometry is only required when the tilt comes from the tables.
             Remove(p, "kdTiltGeometry");
         },
         "parametro ausente ou de tipo errado: kdTiltGeometry", 7},
        {"empty vertical angles", [](Parameters& p) { SetTable(p, "kdVerticalAngles", {}); },
         "tabela ausente: kdVerticalAngles", 7},
        {"horizontal angles as text table",
         [](Parameters& p) { Get(p, "kdHorizontalAngles").type = Type::StringArray; },
         "tabela ausente: kdHorizontalAngles", 7},
        {"candela missing", [](Parameters& p) { Remove(p, "kdCandela"); }, "tabela ausente: kdCandela", 7},
        {"candela of the wrong size",
         [](Parameters& p) {
             // Four vertical angles by the three written horizontal angles ask for 12 candela
             // values. The written table still holds 9.
             SetTable(p, "kdVerticalAngles", {0, 45, 90, 135});
         },
         "tabela kdCandela com 9 valores, esperados 12", 7},
        {"candela multiplier NaN", [](Parameters& p) { Get(p, "kdCandelaMultiplier").value = std::nan(""); },
         "kdCandelaMultiplier nao e um numero finito", 7},
        {"infinite width", [](Parameters& p) { Get(p, "kdWidth").value = INFINITY; }, "kdWidth nao e um numero finito",
         7},
        {"NaN candela", [](Parameters& p) { Get(p, "kdCandela").values[4] = std::nan(""); },
         "tabela kdCandela com valor que nao e um numero finito", 7},
        {"infinite angle",
         [](Parameters& p) {
             // The angle tables are checked for finite values before their order.
             SetTable(p, "kdVerticalAngles", {0, 45, INFINITY});
         },
         "tabela kdVerticalAngles com valor que nao e um numero finito", 7},
        {"descending vertical angles",
         [](Parameters& p) {
             // Angle tables must rise strictly.
             SetTable(p, "kdVerticalAngles", {90, 45, 0});
         },
         "angulos fora de ordem crescente", 7},
        {"repeated horizontal angle",
         [](Parameters& p) {
             // A repeated angle breaks the strict order just as a descending one does.
             SetTable(p, "kdHorizontalAngles", {0, 90, 90});
         },
         "angulos fora de ordem crescente", 7},
        {"descending tilt angles",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             SetTable(p, "kdTiltAngles", {0, 20, 10});
             // Three angles meet three factors, so only the order of the angles fails.
             SetTable(p, "kdTiltFactors", {1, 1, 1});
         },
         "angulos fora de ordem crescente", 7},
        // A part's parameters reach the calculation and the glare rating as an IES file does: held to the same bound.
        {"multiplier beyond what the calculation holds",
         [](Parameters& p) { Get(p, "kdCandelaMultiplier").value = 1e150; },
         "kdCandelaMultiplier: 1e+150 passa de 7.85e+23, o maximo que o calculo comporta", 7},
        {"candela beyond what the calculation holds", [](Parameters& p) { Get(p, "kdCandela").values[0] = 8e307; },
         "kdCandela: 8e+307 cd passa de 7.85e+23 cd, o maximo que o calculo comporta", 7},
        {"tilt factors beyond what the calculation holds",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             SetTable(p, "kdTiltAngles", {0, 45, 90});
             // Each value is within the bound on its own. The product is checked: the largest
             // written candela, 100, times 1e22 gives 1e24 cd, which exceeds 7.85e23 cd.
             SetTable(p, "kdTiltFactors", {1, 1e22, 1});
         },
         "kdCandela x kdTiltFactors: a intensidade de 1e+24 cd passa de 7.85e+23 cd, o maximo que o calculo comporta",
         7},
        // A part written before negative light was refused: Radiance would light nothing with it, the calculation
        // read 0 lx as if it were dark.
        {"a negative candela value", [](Parameters& p) { Get(p, "kdCandela").values[4] = -3; },
         "kdCandela: -3 cd e negativo, o calculo nao aceita luz negativa", 7},
        {"a negative multiplier", [](Parameters& p) { Get(p, "kdCandelaMultiplier").value = -1; },
         "kdCandelaMultiplier: -1 e negativo, o calculo nao aceita luz negativa", 7},
        {"a negative ballast factor", [](Parameters& p) { Get(p, "kdBallastFactor").value = -0.5; },
         "kdBallastFactor: -0.5 e negativo, o calculo nao aceita luz negativa", 7},
        {"a negative tilt factor",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             SetTable(p, "kdTiltAngles", {0, 45, 90});
             // One negative factor among positive ones is enough to refuse the part.
             SetTable(p, "kdTiltFactors", {1, -1, 1});
         },
         "kdTiltFactors: -1 e negativo, o calculo nao aceita luz negativa", 7},
        // A part written before such shapes were refused: Radiance's converter cannot lay them out.
        {"type A", [](Parameters& p) { Get(p, "kdPhotometricType").value = 3; },
         "kdPhotometricType: 3 (tipo A), que o Radiance nao converte; o calculo aceita os tipos B e C", 7},
        {"an opening of a width alone", [](Parameters& p) { Get(p, "kdWidth").value = 0.2; },
         "kdWidth, kdLength e kdHeight: 0.2, 0 e 0 nao formam uma abertura que o Radiance converta", 7},
        {"tilt geometry 4",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             Get(p, "kdTiltGeometry").value = 4;
             SetTable(p, "kdTiltAngles", {0, 45, 90});
             // Geometry must be 1, 2 or 3; the tables themselves are valid, so only the geometry
             // fails.
             SetTable(p, "kdTiltFactors", {1, 1, 1});
         },
         "kdTiltGeometry: 4, que o Radiance nao converte (1, 2 ou 3)", 7},
        {"tilt angles from 10",
         [](Parameters& p) {
             Get(p, "kdTiltMode").value = 1;
             SetTable(p, "kdTiltAngles", {10, 45, 90});
             // Tilt angles must span 0 to 90 or 0 to 180. Starting at 10 fails even though the end
             // is 90.
             SetTable(p, "kdTiltFactors", {1, 1, 1});
         },
         "kdTiltAngles: de 10 a 90, fora das faixas que o Radiance converte (0 a 90 ou 0 a 180)", 7},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        Parameters parameters = Written();
        f.change(parameters);
        // The target starts filled, so each expected error comes from the parameters and not from
        // an empty photometry.
        IesPhotometry ies = SmallPhotometry();
        const ContractReadResult result = ReadContractParameters(parameters, ies);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, f.error);
        EXPECT_EQ(result.contractVersion, f.version);
    }
}

// Angle tables are the calculation's to complete or refuse where it converts: a part of any of them reads, as an IES
// file of it does, its tables as written (the earlier program wrote them so).
TEST(ContractReader, PartsOfAnyAngleTableRead) {
    // Type 1 is the C type and type 2 the B type. None of these spans is a full or symmetric set,
    // yet each reads unchanged.
    const struct {
        const char* name;
        std::int32_t type;
        std::vector<double> vertical, horizontal;
    } cases[] = {
        {"horizontal angles 0 to 345", 1, {0, 90, 180}, {0, 120, 240, 345}},
        {"vertical angles 0 to 175", 1, {0, 90, 175}, {0, 90}},
        {"horizontal angles 0 to 45", 1, {0, 45, 90}, {0, 45}},
        {"one vertical angle", 1, {0}, {0, 90}},
        {"type B with one horizontal angle", 2, {-90, 0, 90}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parameters parameters = Written();
        Get(parameters, "kdPhotometricType").value = c.type;
        SetTable(parameters, "kdVerticalAngles", c.vertical);
        SetTable(parameters, "kdHorizontalAngles", c.horizontal);
        std::vector<double> candela;
        // Candela values are 100 plus their index, all distinct, so the last written value can be
        // found again after reading.
        for (std::size_t k = 0; k < c.vertical.size() * c.horizontal.size(); ++k)
            candela.push_back(100.0 + static_cast<double>(k));
        SetTable(parameters, "kdCandela", candela);
        IesPhotometry ies;
        const ContractReadResult result = ReadContractParameters(parameters, ies);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ies.verticalAngles, c.vertical);
        EXPECT_EQ(ies.horizontalAngles, c.horizontal);
        // One candela row per horizontal angle, and the last written value ends up last in the
        // last row.
        ASSERT_EQ(ies.candela.size(), c.horizontal.size());
        EXPECT_EQ(ies.candela.back().back(), candela.back());
    }
}

// A round opening written in the 1995 form (its diameter in the width, the length 0, a height) is a shape Radiance's
// converter lays out once rewritten: the part reads, its numbers as written.
TEST(ContractReader, ARoundOpeningOfTheOlderFormReads) {
    Parameters parameters = Written();
    // A negative width holds the round opening's diameter. The length stays 0 as written.
    Get(parameters, "kdWidth").value = -0.12;
    Get(parameters, "kdHeight").value = 0.34;
    IesPhotometry ies;
    const ContractReadResult result = ReadContractParameters(parameters, ies);
    EXPECT_TRUE(result.ok) << result.error;
    // The reader keeps the numbers as written and leaves any rewriting for later.
    EXPECT_EQ(ies.width, -0.12);
    EXPECT_EQ(ies.length, 0.0);
    EXPECT_EQ(ies.height, 0.34);
}

// A part made before the IES reader read an angle a rounding off a symmetry's boundary holds it as the file wrote it:
// it reads as the part of the exact table, one flux and one light for every command, with a warning naming the
// parameter. An angle outside the rounding reads as written.
TEST(ContractReader, AnAngleARoundingOffASymmetrysBoundaryReadsAsTheBoundary) {
    IesPhotometry exact;
    // The reference reading of the unchanged parameters, which the snapped cases must match
    // exactly.
    ASSERT_TRUE(ReadContractParameters(Written(), exact).ok);
    const struct {
        const char* table;
        std::vector<double> angles;
        std::vector<std::string> warnings; // empty: read as written
    } cases[] = {
        {"kdHorizontalAngles",
         {0, 90, 180.0001},
         {"kdHorizontalAngles: 180.0001 lido como 180 (arredondamento de ate 0.01 grau)"}},
        {"kdHorizontalAngles",
         {0, 90, 179.9999},
         {"kdHorizontalAngles: 179.9999 lido como 180 (arredondamento de ate 0.01 grau)"}},
        {"kdHorizontalAngles",
         {-0.001, 90, 180},
         {"kdHorizontalAngles: -0.001 lido como 0 (arredondamento de ate 0.01 grau)"}},
        {"kdVerticalAngles",
         {0, 45, 89.99},
         {"kdVerticalAngles: 89.99 lido como 90 (arredondamento de ate 0.01 grau)"}},
        {"kdHorizontalAngles", {0, 90, 180.02}, {}},
        {"kdVerticalAngles", {0, 45, 90.02}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " to " + FormatNumber(c.angles.back()));
        Parameters parameters = Written();
        // Only the one angle table changes. Each case's end sits 0.0001, 0.001 or 0.01 off a
        // boundary and is snapped with a warning; 0.02 off stays as written.
        SetTable(parameters, c.table, c.angles);
        IesPhotometry ies;
        const ContractReadResult result = ReadContractParameters(parameters, ies);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.warnings, c.warnings);
        const std::vector<double>& read =
            std::string(c.table) == "kdVerticalAngles" ? ies.verticalAngles : ies.horizontalAngles;
        // An angle off by more than 0.01 degree is kept, and no warning is raised.
        if (c.warnings.empty()) {
            EXPECT_EQ(read, c.angles);
            continue;
        }
        // A snapped table must equal the exact one in its angles, its total flux and its intensity
        // on a grid of gamma 0 to 90 in 2.5 degree steps and C 0 to 355 in 5 degree steps.
        EXPECT_EQ(ies.verticalAngles, exact.verticalAngles);
        EXPECT_EQ(ies.horizontalAngles, exact.horizontalAngles);
        EXPECT_EQ(TotalLuminousFlux(ies), TotalLuminousFlux(exact));
        for (double gamma = 0; gamma <= 90; gamma += 2.5)
            for (double c = 0; c < 360; c += 5)
                EXPECT_EQ(IntensityAt(ies, gamma, c), IntensityAt(exact, gamma, c)) << gamma << " " << c;
    }
    // Exact angles raise no warning.
    EXPECT_TRUE(ReadContractParameters(Written(), exact).warnings.empty());
}

// Zeros are a part's own darkness, not negative light: they read.
TEST(ContractReader, ZeroMultiplierBallastAndCandelaRead) {
    Parameters parameters = Written();
    // Zero is allowed in the multiplier, the ballast factor and every candela value. Only values
    // below zero are refused.
    Get(parameters, "kdCandelaMultiplier").value = 0;
    Get(parameters, "kdBallastFactor").value = 0;
    Get(parameters, "kdCandela").values.assign(9, 0.0);
    IesPhotometry ies;
    const ContractReadResult result = ReadContractParameters(parameters, ies);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ies.candelaMultiplier, 0.0);
    EXPECT_EQ(ies.ballastFactor, 0.0);
}

TEST(ContractReader, ValuesReadBeforeAFailureStay) {
    Parameters parameters = Written();
    // Lamp count is read before the range check fails on tilt mode 5. Units 1 is in range but is
    // not stored, because units and tilt mode are judged together.
    Get(parameters, "kdLampCount").value = 3;
    Get(parameters, "kdUnitsType").value = 1;
    Get(parameters, "kdTiltMode").value = 5;
    IesPhotometry ies = SmallPhotometry();
    ies.keywords.clear();
    ASSERT_FALSE(ReadContractParameters(parameters, ies).ok);
    EXPECT_EQ(ies.numberOfLamps, 3);
    EXPECT_EQ(ies.inputWatts, 12.5);
    // The unit keeps the value the photometry already had.
    EXPECT_EQ(ies.unitsType, 2); // held back: the range check failed
    // The angle tables come back empty, even though the starting photometry had them.
    EXPECT_TRUE(ies.verticalAngles.empty());
}

TEST(ContractReader, VersionAsPenOrTitleIsRead) {
    // Any scalar numeric kind carries the version. Text and table kinds are refused, as the
    // failure table shows.
    for (Type type : {Type::Pen, Type::Title, Type::Real, Type::Boolean, Type::Angle}) {
        Parameters parameters = Written();
        Get(parameters, "kdContractVersion").type = type;
        IesPhotometry ies;
        EXPECT_TRUE(ReadContractParameters(parameters, ies).ok) << static_cast<int>(type);
    }
}

TEST(ContractReader, TiltModes) {
    Parameters parameters = Written();
    Get(parameters, "kdTiltMode").value = 1;
    // A geometry of 2.4 is stored rounded to 2. In mode 1 the tilt file name is not kept.
    Get(parameters, "kdTiltGeometry").value = 2.4;
    SetTable(parameters, "kdTiltAngles", {0, 90});
    SetTable(parameters, "kdTiltFactors", {1, 0.5});
    Get(parameters, "kdTiltFile").text = "ignored.tlt";
    IesPhotometry ies;
    ASSERT_TRUE(ReadContractParameters(parameters, ies).ok);
    EXPECT_EQ(ies.tiltMode, 1);
    EXPECT_EQ(ies.tiltGeometry, 2);
    EXPECT_EQ(ies.tiltAngles, (std::vector<double>{0, 90}));
    EXPECT_EQ(ies.tiltFactors, (std::vector<double>{1, 0.5}));
    EXPECT_TRUE(ies.tiltFile.empty());

    // Mode 2 keeps the file name, empties the tilt tables and resets the geometry to 1, reusing
    // the same photometry. The file name is then optional, as the last read shows.
    Get(parameters, "kdTiltMode").value = 2;
    ASSERT_TRUE(ReadContractParameters(parameters, ies).ok);
    EXPECT_EQ(ies.tiltFile, "ignored.tlt");
    EXPECT_TRUE(ies.tiltAngles.empty());
    EXPECT_EQ(ies.tiltGeometry, 1);
    Remove(parameters, "kdTiltFile");
    EXPECT_TRUE(ReadContractParameters(parameters, ies).ok);
}

TEST(ContractReader, KeywordsAreOptional) {
    Parameters parameters = Written();
    Remove(parameters, "kdIesKeywords");
    IesPhotometry ies;
    ASSERT_TRUE(ReadContractParameters(parameters, ies).ok);
    EXPECT_TRUE(ies.keywords.empty());
    // The format version is 3 whether or not keywords are present.
    EXPECT_EQ(ies.formatVersion, 3);
}

TEST(ContractReader, ParseKeywordLines) {
    // Cases, traced: "[MORE]" appends to the previous keyword after a newline, or stands as its
    // own key when nothing precedes it. One blank after "]" is dropped and a second one is kept.
    // The key keeps its inner spaces. Lines that do not start with "[" or have no "]" are skipped.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, std::string>> keywords;
    } cases[] = {
        {"continuation", {"[MANUFAC] A", "[MORE] B"}, {{"MANUFAC", "A\nB"}}},
        {"continuation first", {"[MORE] B", "[LAMP] L"}, {{"MORE", "B"}, {"LAMP", "L"}}},
        {"key alone", {"[TEST]"}, {{"TEST", ""}}},
        {"no blank after bracket", {"[TEST]x"}, {{"TEST", "x"}}},
        {"two blanks", {"[TEST]  x"}, {{"TEST", " x"}}},
        {"key kept as written", {"[ lower ] v"}, {{" lower ", "v"}}},
        {"skipped lines", {"", "[", "no bracket", "[unclosed value", "x[A] b"}, {}},
        {"empty continuation", {"[A] a", "[MORE] "}, {{"A", "a\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keywords = ParseKeywordLines(c.lines);
        ASSERT_EQ(keywords.size(), c.keywords.size());
        for (size_t i = 0; i < keywords.size(); ++i) {
            EXPECT_EQ(keywords[i].name, c.keywords[i].first);
            EXPECT_EQ(keywords[i].value, c.keywords[i].second);
        }
    }
}

TEST(ContractReader, LuminaireSettings) {
    // With no parameters, each setting keeps its default; maintenance is 0.8.
    const LuminaireSettings defaults = ReadLuminaireSettings({});
    EXPECT_EQ(defaults.maintenanceFactor, 0.8);
    EXPECT_EQ(defaults.centerX, 0.0);
    EXPECT_TRUE(defaults.iesFileName.empty());

    const LuminaireSettings written{.iesFileName = "x.ies",
                                    .centerX = 1,
                                    .centerY = 2,
                                    .centerZ = 3,
                                    .c0Rotation = 4,
                                    .tiltAngle = 5,
                                    .tiltDirection = 6,
                                    .flangeDepth = 7,
                                    .maintenanceFactor = 0.65,
                                    .colourRendering = 80,
                                    .symbolFill = 12};
    Parameters parameters = WriteContractParameters(SmallPhotometry(), written);
    LuminaireSettings read = ReadLuminaireSettings(parameters);
    EXPECT_EQ(read.iesFileName, "x.ies");
    EXPECT_EQ(read.centerX, 1);
    EXPECT_EQ(read.centerY, 2);
    EXPECT_EQ(read.centerZ, 3);
    EXPECT_EQ(read.c0Rotation, 4);
    EXPECT_EQ(read.tiltAngle, 5);
    EXPECT_EQ(read.tiltDirection, 6);
    EXPECT_EQ(read.flangeDepth, 7);
    EXPECT_EQ(read.maintenanceFactor, 0.65);
    // The contract writer does not write colour rendering, but the reader reads it when it is
    // present, as the call below shows.
    EXPECT_EQ(read.colourRendering, 0); // not written by the contract
    EXPECT_EQ(read.symbolFill, 0);      // not read

    parameters.push_back(MakeParameter("kdColourRendering", Type::Real, 85, "", false));
    // Settings are read by value whatever the parameter's declared kind, unlike the photometry
    // checks.
    Get(parameters, "kdCenterX").type = Type::String; // whatever its kind
    read = ReadLuminaireSettings(parameters);
    EXPECT_EQ(read.colourRendering, 85);
    EXPECT_EQ(read.centerX, 1);
}

TEST(ContractReader, FindAndSmallReaders) {
    Parameters parameters = Written();
    // A second parameter with the same name is appended after the written version 7.
    parameters.push_back(MakeParameter("kdContractVersion", Type::Integer, 3, "", false));
    ASSERT_NE(FindContractParameter(parameters, "kdContractVersion"), nullptr);
    // The first match wins, and the lookup is case-sensitive.
    EXPECT_EQ(FindContractParameter(parameters, "kdContractVersion")->value, 7); // the first wins
    EXPECT_EQ(FindContractParameter(parameters, "kdcontractversion"), nullptr);

    ContractReadResult result;
    // The context pairs the parameters with the result, and the helper readers write their errors
    // into that result.
    ContractReadContext context{parameters, result};
    std::int32_t lamps = 0;
    Get(parameters, "kdLampCount").value = -2.5;
    EXPECT_TRUE(ReadIntegerParameter(context, "kdLampCount", lamps));
    // Integers are rounded half away from zero, so -2.5 reads as -3.
    EXPECT_EQ(lamps, -3);
    std::vector<double> values;
    // A scalar asked for as a table is reported as a missing table.
    EXPECT_FALSE(ReadTableParameterOfSize(context, "kdLampCount", 1, values));
    EXPECT_EQ(result.error, "tabela ausente: kdLampCount");
    // FailContractRead stores the reason, replacing the earlier error, and returns false so
    // callers can return its result directly.
    EXPECT_FALSE(FailContractRead(context, "motivo"));
    EXPECT_EQ(result.error, "motivo");
    double out = 42;
    // An absent parameter leaves the output as it was.
    ReadNumberIfPresent(parameters, "kdNada", out);
    EXPECT_EQ(out, 42);
    // NaN maps to 0, values beyond the int32 range clamp to its limit, and halves round away from
    // zero.
    EXPECT_EQ(RoundToInt32(std::nan("")), 0);
    EXPECT_EQ(RoundToInt32(-1e20), INT32_MIN);
    EXPECT_EQ(RoundToInt32(2.5), 3);
}

} // namespace
} // namespace Kandelor::Photometry
