/*
 * Drives ReadIesText over IES LM-63 photometry text and checks what it reports in IesReadResult:
 * the ok flag, one exact error message, and the full list of warnings in the order they were
 * raised. It also checks the fields the reader fills in IesPhotometry. Most tests are tables of
 * cases run in a loop, each under SCOPED_TRACE so a failure names its row. Inputs are built by
 * joining header lines, a TILT line and a numeric block, so each row changes only the part it
 * probes. Later tests cover the limits on intensity, sign, opening shape and header size, and the
 * last ones exercise the text helpers the reader is built from.
 */
#include "Photometry/IesPhotometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace Kandelor::Photometry;

namespace {

// A small, valid type C file: three vertical angles, one horizontal angle.
const std::string kData = "1 1000 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n";

// Places a TILT=NONE line between the header lines and the numeric data, so the reader meets TILT=
// before the data. With an empty header the TILT line is the first line, which is the headerless
// form several rows rely on.
std::string File(const std::string& header, const std::string& data = kData) {
    return header + "TILT=NONE\n" + data;
}

// One row of the first table: the text to read, the expected ok flag, the exact error, and the
// complete warning list in order. In every row the error is empty exactly when ok is true.
struct ReadCase {
    const char* name;
    std::string text;
    bool ok;
    std::string error;
    std::vector<std::string> warnings;
    // Extra field assertions, left empty when the three results say enough. The loop calls it
    // whenever it is set, but every refused row leaves it empty.
    std::function<void(const IesPhotometry&)> check;
};

// A double quote, used to build the quoted token or identification that expected messages contain.
const std::string kQ = "\"";

// Rebuilt on each call. Identifications map to formatVersion: IESNA91 and LM-63-1991 give 1, 1995
// gives 2, 2002 (any case, any suffix) gives 3 and 2019 gives 4. An unknown IESNA: or IES: text
// reads as 3 with a warning that quotes it trimmed and in its own case, and anything else gives 0.
std::vector<ReadCase> ReadCases() {
    // Number rows show that a value needing an integer may sit within 1e-9 of one (2.0000000001
    // reads as 2) or use exponent form. A value like 2.5, or 3e9 (beyond int), is refused naming
    // the field. Hex, inf, NaN and values that overflow to infinity, such as 1e999, count as
    // non-numeric.
    return {
        {"empty text", "", false, "linha TILT= nao encontrada - nao parece um arquivo IES", {}, {}},
        {"no tilt line",
         "IESNA:LM-63-2002\n[TEST] a\n1 2 3\n",
         false,
         "linha TILT= nao encontrada - nao parece um arquivo IES",
         {},
         {}},
        {"lm-63-1995",
         File("IESNA:LM-63-1995\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 2); }},
        {"lm-63-2002 lower case",
         File("iesna:lm-63-2002\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 3); }},
        {"lm-63-2002 with suffix",
         File("IESNA:LM-63-2002 (rev. 1)\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 3); }},
        {"lm-63-2019",
         File("IES:LM-63-2019\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 4); }},
        {"iesna91", File("IESNA91\n"), true, "", {}, [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 1); }},
        {"lm-63-1991",
         File("  IESNA:LM-63-1991  \n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 1); }},
        {"unknown iesna version",
         File("IESNA:LM-63-2005\n"),
         true,
         "",
         {"versao do formato nao reconhecida (" + kQ + "IESNA:LM-63-2005" + kQ + "), lido como LM-63-2002"},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 3); }},
        {"unknown ies: version quoted in its own case",
         File("ies:Future \n"),
         true,
         "",
         {"versao do formato nao reconhecida (" + kQ + "ies:Future" + kQ + "), lido como LM-63-2002"},
         [](const IesPhotometry& p) { EXPECT_EQ(p.formatVersion, 3); }},
        {"other ies line is dropped",
         File("IES photometry\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // A first line that starts with IES but is no recognised identification leaves
             // version 0 and, as this row shows, is not kept among the other lines.
             EXPECT_EQ(p.formatVersion, 0);
             EXPECT_TRUE(p.otherLines.empty());
         }},
        {"1986 form starting with a keyword",
         File("[TEST] first\nsome label\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // Without an identification the first line is not consumed as one: it is parsed as a
             // keyword record, and the free-text line after it is kept as an other line.
             EXPECT_EQ(p.formatVersion, 0);
             ASSERT_EQ(p.keywords.size(), 1u);
             EXPECT_EQ(p.keywords[0].name, "TEST");
             EXPECT_EQ(p.keywords[0].value, "first");
             EXPECT_EQ(p.otherLines, std::vector<std::string>{"some label"});
         }},
        {"more before any keyword",
         File("IESNA:LM-63-2002\n[MORE] x\n"),
         true,
         "",
         {"[MORE] sem palavra-chave anterior, ignorado"},
         [](const IesPhotometry& p) {
             // A continuation with no earlier keyword is dropped with a warning and adds nothing
             // to either list.
             EXPECT_TRUE(p.keywords.empty());
             EXPECT_TRUE(p.otherLines.empty());
         }},
        {"more continues the last keyword",
         File("IESNA:LM-63-2002\n[TEST] a\n[OTHER] o\n[TEST] c\n[more]   b  \n\n[MORE]\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // [MORE] is matched in any case and extends the most recent record, here the second
             // TEST, not the first. Each continuation adds a line feed and its trimmed text. The
             // blank line adds nothing, and the empty [MORE] adds only the line feed, which is why
             // the value ends in "\n".
             ASSERT_EQ(p.keywords.size(), 3u);
             EXPECT_EQ(p.keywords[0].value, "a");
             EXPECT_EQ(p.keywords[2].name, "TEST");
             EXPECT_EQ(p.keywords[2].value, "c\nb\n");
         }},
        {"keyword forms",
         File("IESNA:LM-63-2002\n[ lumcat ]  X-1 \n[TEST]\n[abc\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // Keyword names are trimmed and upper-cased, and values are trimmed. A bare [TEST]
             // gets an empty value, and "[abc" without a closing bracket is kept as an other line,
             // not as a keyword.
             ASSERT_EQ(p.keywords.size(), 2u);
             EXPECT_EQ(p.keywords[0].name, "LUMCAT");
             EXPECT_EQ(p.keywords[0].value, "X-1");
             EXPECT_EQ(p.keywords[1].name, "TEST");
             EXPECT_EQ(p.keywords[1].value, "");
             EXPECT_EQ(p.otherLines, std::vector<std::string>{"[abc"});
         }},
        {"tilt line without equals",
         "IESNA:LM-63-2002\nTilted lamp\n" + kData,
         false,
         "linha TILT sem " + kQ + "=" + kQ,
         {},
         {}},
        {"tilt in lower case with blanks",
         "IESNA:LM-63-2002\n tilt = none \n" + kData,
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.tiltMode, 0); }},
        {"tilt names a file",
         "IESNA:LM-63-2002\nTILT= Lamp.TLT \n3 1000 1 3 1 1 2 0 0 0 1 1 10 0 45 90 0 1 2 3",
         true,
         "",
         {"TILT aponta para arquivo externo (" + kQ + "Lamp.TLT" + kQ + "), que nao e lido"},
         [](const IesPhotometry& p) {
             // A TILT line naming a file gives mode 2 and keeps the trimmed name, with a warning
             // that the file is not read. All the numbers sit on one line, so the data is a token
             // stream regardless of line breaks.
             EXPECT_EQ(p.tiltMode, 2);
             EXPECT_EQ(p.tiltFile, "Lamp.TLT");
             EXPECT_EQ(p.numberOfLamps, 3);
         }},
        {"tilt include",
         "IESNA:LM-63-2002\nTILT=INCLUDE\n2\n3\n0 45 90\n1 0.9 0.75\n" + kData,
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // INCLUDE gives mode 1 and reads the geometry, the angle count, that many angles and
             // that many factors, all before the lamp header. The three-angle block here leaves
             // the main data intact.
             EXPECT_EQ(p.tiltMode, 1);
             EXPECT_EQ(p.tiltGeometry, 2);
             EXPECT_EQ(p.tiltAngles, (std::vector<double>{0, 45, 90}));
             EXPECT_EQ(p.tiltFactors, (std::vector<double>{1, 0.9, 0.75}));
             EXPECT_EQ(p.numberOfLamps, 1);
         }},
        {"tilt include without angles",
         "IESNA:LM-63-2002\nTILT=INCLUDE\n1\n0\n" + kData,
         false,
         "numero de angulos do TILT invalido",
         {},
         {}},
        {"tilt include declaring more angles than present",
         "IESNA:LM-63-2002\nTILT=INCLUDE\n1\n1000000000\n0 1 2\n",
         false,
         "arquivo termina antes de angulos do TILT",
         {},
         {}},
        {"tilt include factors run out",
         "IESNA:LM-63-2002\nTILT=INCLUDE\n1\n2\n0 90 1\n",
         false,
         "arquivo termina antes de fatores do TILT",
         {},
         {}},
        {"commas, tabs and values spread over lines",
         File("IESNA:LM-63-2002\n", "1,1000,\t1\n3\n1 1 2 0 0 0\n1\t1 10\n0,45,90,0\n100\n80\n50\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // Commas and tabs separate values as blanks do, and the values may be split across
             // lines anywhere.
             EXPECT_EQ(p.verticalAngles, (std::vector<double>{0, 45, 90}));
             EXPECT_EQ(p.candela, (std::vector<std::vector<double>>{{100, 80, 50}}));
         }},
        {"carriage returns alone end lines",
         "IESNA:LM-63-2002\r[A] x\rTILT=NONE\r1 1000 1 3 1 1 2 0 0 0\r1 1 10\r0 45 "
         "90\r0\r100 80 50",
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // A lone carriage return ends a line. Without that, the keyword value would run on
             // into the TILT line and the data.
             ASSERT_EQ(p.keywords.size(), 1u);
             EXPECT_EQ(p.keywords[0].value, "x");
         }},
        {"token with two decimal points",
         File("IESNA:LM-63-2002\n", "1 1.5.3 1 3 1 1 2 0 0 0\n1 1 10\n"),
         false,
         "valor nao numerico " + kQ + "1.5.3" + kQ + " em lumens por lampada",
         {},
         {}},
        {"infinity is not a value",
         File("", "1 1000 inf 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n"),
         false,
         "valor nao numerico " + kQ + "inf" + kQ + " em multiplicador de candela",
         {},
         {}},
        {"nan is not a value",
         File("", kData.substr(0, kData.size() - 3) + "NaN\n"),
         false,
         "valor nao numerico " + kQ + "NaN" + kQ + " em valores de candela",
         {},
         {}},
        {"overflowing number is not a value",
         File("", "1 1e999 1 3 1 1 2 0 0 0\n"),
         false,
         "valor nao numerico " + kQ + "1e999" + kQ + " em lumens por lampada",
         {},
         {}},
        {"signed numbers and the decimal forms IES files write",
         File("", "+1 1.5E+03 1e0 3 1 1 2 3. -.5 -0.5\n.5 1 10\n0 45 90\n0\n100 80 50\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) {
             // A leading plus, a signed exponent, "3." and ".5" are all accepted. The width,
             // length and height are the eighth to tenth tokens, and the ballast factor opens the
             // next line.
             EXPECT_EQ(p.numberOfLamps, 1);
             EXPECT_EQ(p.lumensPerLamp, 1500.0);
             EXPECT_EQ(p.width, 3.0);
             EXPECT_EQ(p.length, -0.5);
             EXPECT_EQ(p.height, -0.5);
             EXPECT_EQ(p.ballastFactor, 0.5);
         }},
        {"a hexadecimal number is not a value",
         File("", "1 0x3E8 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n"),
         false,
         "valor nao numerico " + kQ + "0x3E8" + kQ + " em lumens por lampada",
         {},
         {}},
        {"a hexadecimal candela value is not a value",
         File("", kData.substr(0, kData.size() - 3) + "0x1p1023\n"),
         false,
         "valor nao numerico " + kQ + "0x1p1023" + kQ + " em valores de candela",
         {},
         {}},
        {"integer within 1e-9",
         File("", "2.0000000001 1000 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.numberOfLamps, 2); }},
        {"integer in exponent form",
         File("", "1e0 1000 1 3 1 1.0 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.photometricType, 1); }},
        {"fractional lamp count",
         File("", "2.5 1000 1 3 1 1 2 0 0 0\n"),
         false,
         "esperado numero inteiro em numero de lampadas",
         {},
         {}},
        {"integer too large",
         File("", "1 1000 1 3e9 1 1 2 0 0 0\n"),
         false,
         "esperado numero inteiro em numero de angulos verticais",
         {},
         {}},
        {"header runs out",
         File("", "1 1000 1 3 1 1 2 0 0 0\n1 1\n"),
         false,
         "arquivo termina antes de potencia de entrada",
         {},
         {}},
        {"zero vertical angles",
         File("", "1 1000 1 0 1 1 2 0 0 0\n1 1 10\n"),
         false,
         "numero de angulos verticais/horizontais invalido",
         {},
         {}},
        {"negative horizontal count",
         File("", "1 1000 1 3 -1 1 2 0 0 0\n1 1 10\n"),
         false,
         "numero de angulos verticais/horizontais invalido",
         {},
         {}},
        {"photometric type 0",
         File("", "1 1000 1 3 1 0 2 0 0 0\n1 1 10\n"),
         false,
         "tipo fotometrico 0 invalido (esperado 1, 2 ou 3)",
         {},
         {}},
        {"photometric type -4",
         File("", "1 1000 1 3 1 -4 2 0 0 0\n1 1 10\n"),
         false,
         "tipo fotometrico -4 invalido (esperado 1, 2 ou 3)",
         {},
         {}},
        {"units type 3",
         File("", "1 1000 1 3 1 1 3 0 0 0\n1 1 10\n"),
         false,
         "tipo de unidade 3 invalido (esperado 1 = pes ou 2 = metros)",
         {},
         {}},
        {"vertical count beyond the text",
         File("", "1 1000 1 1000000000 1 1 2 0 0 0\n1 1 10\n0 45 90\n"),
         false,
         "arquivo termina antes de angulos verticais",
         {},
         {}},
        {"horizontal count beyond the text",
         File("", "1 1000 1 1 1000000000 1 2 0 0 0\n1 1 10\n0\n0 1 2\n"),
         false,
         "arquivo termina antes de angulos horizontais",
         {},
         {}},
        {"table beyond the text",
         File("", "1 1000 1 2 2 1 2 0 0 0\n1 1 10\n0 90\n0 90\n1 2 3\n"),
         false,
         "arquivo termina antes de valores de candela",
         {},
         {}},
        {"oversized count still reports a bad token first",
         File("", "1 1000 1 1000000000 1 1 2 0 0 0\n1 1 10\n0 4x5\n"),
         false,
         "valor nao numerico " + kQ + "4x5" + kQ + " em angulos verticais",
         {},
         {}},
        {"equal horizontal angles",
         File("", "1 1000 1 2 3 1 2 0 0 0\n1 1 10\n0 90\n0 90 90\n1 2 3 4 5 6\n"),
         false,
         "angulos fora de ordem crescente",
         {},
         {}},
        {"descending vertical angles",
         File("", "1 1000 1 2 1 1 2 0 0 0\n1 1 10\n90 0\n0\n1 2\n"),
         false,
         "angulos fora de ordem crescente",
         {},
         {}},
        {"values after the table",
         File("", kData + "1 2,3\n"),
         true,
         "",
         {"3 valor(es) depois da tabela de candela, ignorado(s)"},
         {}},
        {"quadrant to full circle is usual",
         File("", "1 1000 1 2 3 1 2 0 0 0\n1 1 10\n0 90\n0 180 360\n1 1 1 1 1 1\n"),
         true,
         "",
         {},
         {}},
        {"unusual type C ranges",
         File("", "1 1000 1 2 2 1 2 0 0 0\n1 1 10\n0 60\n0 45\n1 1 1 1\n"),
         true,
         "",
         {"angulos verticais fora das faixas usuais do tipo C (0-90, 90-180 ou 0-180)",
          "angulos horizontais fora das simetrias usuais do tipo C"},
         {}},
        {"90 to 270 is usual", File("", "1 1000 1 2 2 1 2 0 0 0\n1 1 10\n90 180\n90 270\n1 1 1 1\n"), true, "", {}, {}},
        {"warnings in order",
         File("IESNA:LM-63-2002\n[MORE] x\n", "0 -1 0 3 2 1 2 0 0 0\n1 1 10\n0 45 90\n0 30\n1 2 3 4 5 6 7\n"),
         true,
         "",
         {"[MORE] sem palavra-chave anterior, ignorado", "1 valor(es) depois da tabela de candela, ignorado(s)",
          "numero de lampadas menor que 1", "multiplicador de candela nao positivo",
          "angulos horizontais fora das simetrias usuais do tipo C",
          "a fotometria nao emite luz (multiplicador de candela: 0): a luminaria fica apagada no calculo"},
         [](const IesPhotometry& p) {
             // In this row the format warnings come first (the stray [MORE], then the one value
             // left after the table). They are followed by the header checks (lamp count below 1,
             // multiplier not positive), then the type C symmetry, and the dark-photometry warning
             // last. Lumens of -1 are kept as read.
             EXPECT_EQ(p.lumensPerLamp, -1.0);
             // There is one row per horizontal angle, each holding one value per vertical angle,
             // filled in file order: of the 7 values, 6 fill the 2 by 3 table.
             EXPECT_EQ(p.candela, (std::vector<std::vector<double>>{{1, 2, 3}, {4, 5, 6}}));
         }},
        {"type B",
         File("", "1 1000 1 2 2 2 1 0 0 0\n1 1 10\n-90 90\n-45 45\n1 1 1 1\n"),
         true,
         "",
         {"fotometria tipo A/B (projetores/automotiva): o calculo de fluxo so cobre o tipo C"},
         [](const IesPhotometry& p) {
             // Type B reads, keeping its units code 1 (feet), with a warning that the flux
             // calculation covers type C only.
             EXPECT_EQ(p.photometricType, 2);
             EXPECT_EQ(p.unitsType, 1);
         }},
        {"absolute photometry",
         File("", "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n"),
         true,
         "",
         {},
         [](const IesPhotometry& p) { EXPECT_EQ(p.lumensPerLamp, -1.0); }},
        {"warnings before an error stay",
         File("IESNA:LM-63-2099\n", "1 1000 1 3 1 9 2 0 0 0\n1 1 10\n"),
         false,
         "tipo fotometrico 9 invalido (esperado 1, 2 ou 3)",
         {"versao do formato nao reconhecida (" + kQ + "IESNA:LM-63-2099" + kQ + "), lido como LM-63-2002"},
         {}},
    };
}

} // namespace

// Runs every row of ReadCases into a fresh photometry that already holds a stale keyword.
TEST(IesReader, CasesGiveTheirResultErrorAndWarnings) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        IesPhotometry p;
        // The exact keyword counts some rows assert show that this entry does not survive a read.
        p.keywords.push_back({"STALE", "x"});
        IesReadResult r = ReadIesText(c.text, p);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.warnings, c.warnings);
        if (c.ok) {
            // On success the candela table must have one row per horizontal angle, and each row
            // one value per vertical angle.
            EXPECT_EQ(p.candela.size(), p.horizontalAngles.size());
            for (const auto& row : p.candela)
                EXPECT_EQ(row.size(), p.verticalAngles.size());
        }
        // Field checks run after the common assertions, for refused rows too if a check were set.
        if (c.check)
            c.check(p);
    }
}

// Every number finite, but beyond what the calculation holds: Radiance reads intensities times every factor as
// radiances in single precision, the glare rating squares luminances. The file is refused where it is read, naming
// the fields, and nothing of it reaches a part (ruling F1). Intensities up to the bound (7.85e23 cd, a luminance of
// 1e30 cd/m2 over the 1 mm source Radiance's converter makes of a point) and products that stay finite still read.
TEST(IesReader, PhotometryBeyondWhatTheCalculationHoldsIsRefusedNamingTheFields) {
    // The bound 7.85e+23 cd is 1e30 cd/m2 over a disc 1 mm across: pi/4 x 1e-6 m2 = 7.854e-7 m2,
    // times 1e30. The check is inclusive: 7.85e13 cd x 1e10 reads, while 7.86e13 x 1e10 = 7.86e23
    // is refused.
    const std::string none = "TILT=NONE\n";
    // Plain factors (multiplier, ballast, reserved field, TILT factor) end with this phrase, while
    // candela values and products use the form with cd units.
    const std::string beyond = " passa de 7.85e+23, o maximo que o calculo comporta";
    // A product names every factor in it joined by " x ". In the row with four fields of 1e6 each,
    // the intensity is 1e6^4 = 1e24, past the bound.
    const std::string beyondCd = " cd passa de 7.85e+23 cd, o maximo que o calculo comporta";
    const struct {
        const char* name;
        std::string data; // from the TILT line on
        std::string error;
    } cases[] = {
        {"multiplier 1e150 with candela 1e10", none + "1 -1 1e150 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e10 1e10 1e10\n",
         "multiplicador de candela: 1e+150" + beyond},
        {"8e307 cd at the nadir, the flux finite", none + "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n8e307 0 0\n",
         "valores de candela: 8e+307" + beyondCd},
        {"candela 1e38 with multiplier 100", none + "1 -1 100 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e38 1e37 0\n",
         "valores de candela: 1e+38" + beyondCd},
        {"candela 1e22 with multiplier 100", none + "1 -1 100 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e22 1e21 0\n",
         "valores de candela x multiplicador de candela: a intensidade de 1e+24" + beyondCd},
        {"a huge TILT factor",
         "TILT=INCLUDE\n1\n3\n0 45 90\n1 1e30 1\n1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "fatores do TILT: 1e+30" + beyond},
        {"TILT factors whose product overflows",
         "TILT=INCLUDE\n1\n3\n0 45 90\n1 1e20 1\n1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e10 80 50\n",
         "valores de candela x fatores do TILT: a intensidade de 1e+30" + beyondCd},
        {"a huge ballast factor", none + "1 -1 1 3 1 1 2 0 0 0\n1e300 1 10\n0 45 90\n0\n1e10 80 50\n",
         "fator de reator: 1e+300" + beyond},
        {"the reserved field as a second factor", none + "1 -1 1 3 1 1 2 0 0 0\n1 1e300 10\n0 45 90\n0\n1e10 80 50\n",
         "campo reservado: 1e+300" + beyond},
        {"every factor named in the product", none + "1 -1 1e6 3 1 1 2 0 0 0\n1e6 1e6 10\n0 45 90\n0\n1e6 80 50\n",
         "valores de candela x multiplicador de candela x fator de reator x campo reservado: a intensidade de 1e+24" +
             beyondCd},
        {"just inside the bound", none + "1 -1 1e10 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n7.85e13 80 50\n", ""},
        {"just beyond the bound", none + "1 -1 1e10 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n7.86e13 80 50\n",
         "valores de candela x multiplicador de candela: a intensidade de 7.86e+23" + beyondCd},
        {"an opening of 0.3 mm holds less", none + "1 -1 1 3 1 1 2 -0.0003 -0.0003 0\n1 1 10\n0 45 90\n0\n1e23 0 0\n",
         "valores de candela: 1e+23 cd passa de 3.14e+22 cd, o maximo que o calculo comporta numa abertura de 0.0003 m "
         "(largura)"},
        {"an opening too small for any light", none + "1 -1 1 3 1 1 1 0 -1e-20 0\n1 1 10\n0 45 90\n0\n0 0 0\n",
         "comprimento: 3.05e-21 m, abertura pequena demais: 1 cd nela passa de 1e+30 cd/m2, o maximo que o calculo "
         "comporta"},
        {"watts too small for the efficacy", none + "1 1000 1 3 1 1 2 0 0 0\n1 1 1e-300\n0 45 90\n0\n1e10 80 50\n",
         "potencia de entrada: a eficacia (fluxo / potencia) nao e um numero finito"},
        {"width in millimetres", none + "1 1000 1 3 1 1 2 1e306 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "largura: a medida em milimetros nao e um numero finito"},
        {"a round opening's area", none + "1 1000 1 3 1 1 2 -1e200 -1e200 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "largura: a area da abertura nao e um numero finito"},
        {"a side face's area", none + "1 1000 1 3 1 1 1 1e150 0 1e160\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "largura x altura: a area da abertura nao e um numero finito"},
        {"angles whose flux is no number",
         none + "1 1000 1 3 3 1 2 0 0 0\n1 1 10\n0 45 90\n-1e308 0 1e308\n" + "1e4 1e4 1e4\n1e4 1e4 1e4\n1e4 1e4 1e4\n",
         "valores de candela x multiplicador de candela: o fluxo luminoso nao e um numero finito"},
        {"large values with products in range",
         none + "1 1000 1e10 3 1 1 2 1e100 1e100 1e100\n0.5 1 10\n0 45 90\n0\n1e13 80 50\n", ""},
    };
    // Only the error is compared: ok must be true exactly when the row expects no error, and
    // warnings are not checked here. Further rows show size checks in metres: a width of 1e306 m
    // is 1e309 mm, and a length of -1e-20 ft is 3.05e-21 m. The spread from -1e308 to 1e308
    // between horizontal angles is itself beyond double range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IesPhotometry p;
        // Every row gets the 2002 identification, so no format warning or version fallback enters
        // the result.
        const IesReadResult r = ReadIesText("IESNA:LM-63-2002\n" + c.data, p);
        EXPECT_EQ(r.ok, c.error.empty());
        EXPECT_EQ(r.error, c.error);
    }
}

// Radiance's converter takes every value the intensities are made of with its sign, and a negative light lights
// nothing: a room would read 0 lx as if the luminaire were dark. A negative candela value (the lowest is named),
// candela multiplier, ballast factor or TILT factor is refused where it is read, naming the field; a zero is the file's
// own darkness and reads (with the warning that names it dark), and so does a negative zero.
TEST(IesReader, NegativeLightIsRefusedNamingTheFieldAndZeroReads) {
    // A sign check comes before the size check: a ballast factor of -1e15 against 1e10 cd would
    // also be too large, yet its sign is what gets reported.
    const std::string none = "TILT=NONE\n";
    const std::string tilt = "TILT=INCLUDE\n1\n3\n0 45 90\n";
    // Values are printed with three significant digits, so the lowest candela, -40.25, is named as
    // -40.2.
    const std::string refused = " e negativo, o calculo nao aceita luz negativa";
    // A ballast factor of 0, or -0, reads as unset with this warning, not as darkness.
    const std::string unsetBallast = "fator de reator 0: lido como 1 no calculo, como na tabela UGR";
    const std::string zeroMultiplier = "multiplicador de candela: 0";
    const std::string dark = "): a luminaria fica apagada no calculo";
    const struct {
        const char* name;
        std::string data; // from the TILT line on
        std::string error;
        std::vector<std::string> warnings;
    } cases[] = {
        {"one negative candela value", none + "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 -5 50\n",
         "valores de candela: -5 cd" + refused},
        {"the lowest of several is named",
         none + "1 -1 1 3 2 1 2 0 0 0\n1 1 10\n0 45 90\n0 90\n-1 80 50\n100 -40.25 -3\n",
         "valores de candela: -40.2 cd" + refused},
        {"a negative multiplier", none + "1 -1 -1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "multiplicador de candela: -1" + refused},
        {"a negative ballast factor", none + "1 -1 1 3 1 1 2 0 0 0\n-1 1 10\n0 45 90\n0\n100 80 50\n",
         "fator de reator: -1" + refused},
        {"a negative ballast factor whose product would also be too large",
         none + "1 -1 1 3 1 1 2 0 0 0\n-1e15 1 10\n0 45 90\n0\n1e10 80 50\n", "fator de reator: -1e+15" + refused},
        {"a negative TILT factor", tilt + "1 -0.5 1\n1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "fatores do TILT: -0.5" + refused},
        {"a multiplier of 0 reads dark, with its warnings",
         none + "1 -1 0 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "",
         {"multiplicador de candela nao positivo", "a fotometria nao emite luz (" + zeroMultiplier + dark}},
        {"zero candela, ballast and TILT factors read",
         tilt + "0 0 0\n1 -1 1 3 1 1 2 0 0 0\n0 1 10\n0 45 90\n0\n0 0 0\n",
         "",
         {unsetBallast, "a fotometria nao emite luz (valores de candela: todos 0" + dark}},
        {"a negative zero is no negative light",
         none + "1 -1 -0 3 1 1 2 0 0 0\n-0 1 10\n0 45 90\n0\n-0 80 50\n",
         "",
         {"multiplicador de candela nao positivo", unsetBallast,
          "a fotometria nao emite luz (" + zeroMultiplier + dark}},
    };
    // Warnings are compared only for rows that read, since a refusal stops with one error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IesPhotometry p;
        const IesReadResult r = ReadIesText("IESNA:LM-63-2002\n" + c.data, p);
        EXPECT_EQ(r.ok, c.error.empty());
        EXPECT_EQ(r.error, c.error);
        if (r.ok) {
            EXPECT_EQ(r.warnings, c.warnings);
        }
    }
}

// Light that is no switch: a ballast factor of 0 (a file that leaves it unset) is read as 1 in the calculation as
// the glare rating reads it, and a photometry without any light (every candela value 0, a multiplier of 0, every TILT
// factor 0) imports and calculates dark; each is said at import, after the warnings of the format, naming the field.
// A ballast factor or a TILT factor of 0 among others is light and says nothing.
TEST(IesReader, ZeroLightThatIsNoSwitchIsSaidAtImport) {
    // Absolute photometry (lumens -1) in metres, with a 0.2 by 0.2 opening and no height, a sign
    // combination the reader lays out.
    const std::string header = "1 -1 1 3 1 1 2 0.2 0.2 0\n";
    // Three vertical angles, one horizontal angle, and a row with some light, so any dark warning
    // comes from the field under test.
    const std::string table = "0 45 90\n0\n100 80 50\n";
    const std::string dark = "): a luminaria fica apagada no calculo";
    const struct {
        const char* name;
        std::string data; // from the TILT line on
        std::vector<std::string> warnings;
    } cases[] = {
        {"a ballast factor of 0",
         "TILT=NONE\n" + header + "0 1 10\n" + table,
         {"fator de reator 0: lido como 1 no calculo, como na tabela UGR"}},
        {"every TILT factor 0",
         "TILT=INCLUDE\n1\n3\n0 45 90\n0 0 0\n" + header + "1 1 10\n" + table,
         {"a fotometria nao emite luz (fatores do TILT: todos 0" + dark}},
        {"every candela value 0, after the format's warnings",
         "TILT=NONE\n0 -1 1 3 1 1 2 0.2 0.2 0\n1 1 10\n0 45 90\n0\n0 0 0\n7\n",
         {"1 valor(es) depois da tabela de candela, ignorado(s)", "numero de lampadas menor que 1",
          "a fotometria nao emite luz (valores de candela: todos 0" + dark}},
        {"a TILT factor of 0 among others", "TILT=INCLUDE\n1\n3\n0 45 90\n1 0.5 0\n" + header + "1 1 10\n" + table, {}},
        {"a candela value of 0 among others", "TILT=NONE\n" + header + "0.9 0 10\n0 45 90\n0\n0 80 0\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IesPhotometry p;
        const IesReadResult r = ReadIesText("IESNA:LM-63-2002\n" + c.data, p);
        // Every row must read; ASSERT stops the row and prints the error if it does not.
        ASSERT_TRUE(r.ok) << r.error;
        // The darkness warning comes after the format warnings. A single zero among nonzero TILT
        // factors or candela values gives no warning.
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

// What no light can come from is refused where it is read, naming the field: type A, which Radiance's converter does
// not lay out, and TILT data it cannot use ("bad number of dimensions", "bad format in data file" in a later
// program). Angle tables it cannot lay out as given still read, with the warnings of the usual ranges: the
// calculation completes or refuses them where it converts.
TEST(IesReader, TypeAAndBadTiltDataAreRefusedAndOddTablesReadWithTheirWarnings) {
    // Builds the text from the TILT block on: the lamp header, a fixed ballast, reserved and watts
    // line of 1 1 10, the angle lines and the candela table, each ending in a line feed.
    const auto file = [](const std::string& header, const std::string& angles, const std::string& candela,
                         const std::string& tilt = "TILT=NONE\n") {
        return tilt + header + "\n1 1 10\n" + angles + "\n" + candela + "\n";
    };
    // Type C in metres with three vertical angles, one horizontal angle and a 0.2 by 0.2 opening.
    const std::string c3 = "1 -1 1 3 1 1 2 0.2 0.2 0";
    const std::string tilt = "TILT=INCLUDE\n";
    // A TILT block is refused if its geometry is outside 1 to 3, it has fewer than 2 angles, its
    // angles do not strictly ascend, they do not span 0 to 90 or 0 to 180, or two of them match
    // when written to 6 significant digits.
    const std::string tiltRanges = ", fora das faixas que o Radiance converte (0 a 90 ou 0 a 180)";
    // Vertical type C angles are usual when they span 0 to 90, 90 to 180 or 0 to 180; the rows
    // show a single vertical angle also warns.
    const std::string verticalC = "angulos verticais fora das faixas usuais do tipo C (0-90, 90-180 ou 0-180)";
    // Horizontal type C angles are usual as a single angle anywhere, or spanning 0 to 90, 0 to
    // 180, 0 to 360 or 90 to 270; other spans only warn.
    const std::string horizontalC = "angulos horizontais fora das simetrias usuais do tipo C";
    const std::string typeAB = "fotometria tipo A/B (projetores/automotiva): o calculo de fluxo so cobre o tipo C";
    const struct {
        const char* name;
        std::string data; // from the TILT line on
        std::string error;
        // Defaults to none, so refused rows and rows that read cleanly can leave it out.
        std::vector<std::string> warnings = {};
    } cases[] = {
        {"type A", file("1 -1 1 3 1 3 2 0.2 0.2 0", "0 45 90\n0", "100 80 50"),
         "tipo fotometrico: 3 (tipo A), que o Radiance nao converte; o calculo aceita os tipos B e C"},
        {"TILT geometry 4", file(c3, "0 45 90\n0", "100 80 50", tilt + "4\n3\n0 45 90\n1 1 1\n"),
         "geometria do TILT: 4, que o Radiance nao converte (1, 2 ou 3)"},
        {"TILT geometry 0", file(c3, "0 45 90\n0", "100 80 50", tilt + "0\n3\n0 45 90\n1 1 1\n"),
         "geometria do TILT: 0, que o Radiance nao converte (1, 2 ou 3)"},
        {"one TILT angle", file(c3, "0 45 90\n0", "100 80 50", tilt + "1\n1\n0\n1\n"),
         "angulos do TILT: 1 angulo(s); o Radiance converte a partir de 2"},
        {"TILT angles repeated", file(c3, "0 45 90\n0", "100 80 50", tilt + "1\n3\n0 0 90\n1 1 1\n"),
         "angulos do TILT: fora de ordem crescente"},
        {"TILT angles descending", file(c3, "0 45 90\n0", "100 80 50", tilt + "1\n3\n90 45 0\n1 1 1\n"),
         "angulos do TILT: fora de ordem crescente"},
        {"TILT angles from 10", file(c3, "0 45 90\n0", "100 80 50", tilt + "1\n3\n10 45 90\n1 1 1\n"),
         "angulos do TILT: de 10 a 90" + tiltRanges},
        {"TILT angles to 60", file(c3, "0 45 90\n0", "100 80 50", tilt + "1\n3\n0 30 60\n1 1 1\n"),
         "angulos do TILT: de 0 a 60" + tiltRanges},
        {"TILT angles one digit apart past the sixth",
         file(c3, "0 45 90\n0", "100 80 50", tilt + "1\n4\n0 45.000001 45.000002 90\n1 1 1 1\n"),
         "angulos do TILT: 45.000001 e 45.000002 ficam iguais nos 6 algarismos com que o Radiance os grava"},
        // Tables read, with the warnings of the usual ranges.
        {"one vertical angle", file("1 -1 1 1 2 1 2 0.2 0.2 0", "0\n0 90", "100\n100"), "", {verticalC}},
        {"type C vertical 0 to 60", file(c3, "0 30 60\n0", "100 80 50"), "", {verticalC}},
        {"type C vertical 10 to 90", file(c3, "10 45 90\n0", "100 80 50"), "", {verticalC}},
        {"type C vertical 0 to 175", file(c3, "0 90 175\n0", "100 80 50"), "", {verticalC}},
        {"type C horizontal 0 to 45",
         file("1 -1 1 3 2 1 2 0.2 0.2 0", "0 45 90\n0 45", "100 80 50\n90 70 40"),
         "",
         {horizontalC}},
        {"type C horizontal 0 to 345",
         file("1 -1 1 3 2 1 2 0.2 0.2 0", "0 45 90\n0 345", "100 80 50\n90 70 40"),
         "",
         {horizontalC}},
        {"type C horizontal 45 to 135",
         file("1 -1 1 3 2 1 2 0.2 0.2 0", "0 45 90\n45 135", "100 80 50\n90 70 40"),
         "",
         {horizontalC}},
        {"both odd",
         file("1 -1 1 3 2 1 2 0.2 0.2 0", "20 90 160\n10 350", "100 80 50\n90 70 40"),
         "",
         {verticalC, horizontalC}},
        {"type B with one horizontal angle",
         file("1 -1 1 3 1 2 2 0.2 0.2 0", "-90 0 90\n0", "100 1000 100"),
         "",
         {typeAB}},
        {"type B vertical 0 to 90",
         file("1 -1 1 3 2 2 2 0.2 0.2 0", "0 45 90\n0 90", "100 80 50\n90 70 40"),
         "",
         {typeAB}},
        {"vertical angles one digit apart past the sixth",
         file("1 -1 1 4 1 1 2 0.2 0.2 0", "0 45 89.99999 90\n0", "100 80 50 50"), ""},
        {"type C 90 to 180 and 90 to 270", file("1 -1 1 2 2 1 2 0.2 0.2 0", "90 180\n90 270", "10 1\n10 1"), ""},
        {"type C 0 to 180 and 0 to 360", file("1 -1 1 2 2 1 2 0.2 0.2 0", "0 180\n0 360", "10 1\n10 1"), ""},
        {"type C of one horizontal angle anywhere", file("1 -1 1 2 1 1 2 0.2 0.2 0", "0 90\n37", "10 1"), ""},
        {"type B laterally symmetric",
         file("1 -1 1 3 2 2 2 0.2 0.2 0", "-90 0 90\n0 90", "10 50 10\n10 50 10"),
         "",
         {typeAB}},
        {"TILT 0 to 180 of geometry 3", file(c3, "0 45 90\n0", "100 80 50", tilt + "3\n3\n0 90 180\n1 0.5 1\n"), ""},
        {"TILT 0 to 90 of geometry 2", file(c3, "0 45 90\n0", "100 80 50", tilt + "2\n2\n0 90\n1 0.5\n"), ""},
    };
    // Warnings are compared only when the text reads. Vertical angles one digit apart past the
    // sixth read without a message, so that digit test applies to TILT angles alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IesPhotometry p;
        const IesReadResult r = ReadIesText("IESNA:LM-63-2002\n" + c.data, p);
        EXPECT_EQ(r.ok, c.error.empty());
        EXPECT_EQ(r.error, c.error);
        if (r.ok) {
            EXPECT_EQ(r.warnings, c.warnings);
        }
    }
}

// LM-63 tells an opening's shape by the signs of its width, length and height; the converter lays out 19 of the 27
// combinations (those of the 2002 form, and the shapes of the 1986 and 1995 forms once rewritten in it, which the
// calculation does), found by running it on every one. The other 8 ended in "illegal source dimensions": refused,
// naming the three fields. The sign is the field's own, also in feet.
TEST(IesReader, OpeningsWhoseSignsRadianceCannotLayOutAreRefused) {
    // (width, length, height) signs the converter lays out no shape of.
    const std::vector<std::array<int, 3>> refused = {{0, -1, 0}, {0, -1, 1}, {1, -1, 0}, {0, 0, -1},
                                                     {0, 0, 1},  {1, 0, 0},  {0, 1, 0},  {1, 1, -1}};
    // Tries all 27 sign triples of width, length and height in both unit codes, 54 reads in all.
    for (const int units : {1, 2})
        for (int w = -1; w <= 1; ++w)
            for (int l = -1; l <= 1; ++l)
                for (int h = -1; h <= 1; ++h) {
                    // Distinct magnitudes of 0.2, 0.3 and 0.1 keep the three fields apart in the
                    // message. The test formats them with FormatNumber and expects the reader's
                    // text to match exactly.
                    const std::string opening =
                        FormatNumber(0.2 * w) + " " + FormatNumber(0.3 * l) + " " + FormatNumber(0.1 * h);
                    SCOPED_TRACE(opening + (units == 1 ? " feet" : " metres"));
                    IesPhotometry p;
                    const IesReadResult r =
                        ReadIesText("IESNA:LM-63-2002\nTILT=NONE\n1 -1 1 3 1 1 " + std::to_string(units) + " " +
                                        opening + "\n1 1 10\n0 45 90\n0\n100 80 50\n",
                                    p);
                    // A triple is refused exactly when it appears in the list of 8. The other 19,
                    // including all zeros, read.
                    const bool refuse =
                        std::find(refused.begin(), refused.end(), std::array<int, 3>{w, l, h}) != refused.end();
                    // The outcome depends on the signs alone, the same in feet and in metres.
                    EXPECT_EQ(r.ok, !refuse);
                    if (refuse) {
                        EXPECT_EQ(r.error, "largura, comprimento e altura: " + FormatNumber(0.2 * w) + ", " +
                                               FormatNumber(0.3 * l) + " e " + FormatNumber(0.1 * h) +
                                               " nao formam uma abertura que o Radiance converta");
                    }
                }
}

// A TILT line with nothing after it fails on the first header value, the number of lamps.
TEST(IesReader, NoDataFileReportsTheFirstMissingValue) {
    IesPhotometry p;
    IesReadResult r = ReadIesText("TILT=NONE\n", p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "arquivo termina antes de numero de lampadas");
}

// A UTF-8 byte order mark and CRLF line ends, alone or together, must read the same as the plain
// text.
TEST(IesReader, ByteOrderMarkAndLineBreaksChangeNothing) {
    // [MORE] b extends the TEST record, and "label" is kept as an other line.
    const std::string text = File("IESNA:LM-63-2002\n[TEST] a\n[MORE] b\nlabel\n");
    std::string crlf;
    // Replaces each line feed with a CR LF pair.
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    IesPhotometry plain;
    ASSERT_TRUE(ReadIesText(text, plain).ok);
    for (const std::string& variant : {"\xEF\xBB\xBF" + text, crlf, "\xEF\xBB\xBF" + crlf}) {
        IesPhotometry other;
        IesReadResult r = ReadIesText(variant, other);
        ASSERT_TRUE(r.ok);
        // No warnings, so a mark before the identification still lets it be recognised.
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_EQ(other.formatVersion, plain.formatVersion);
        ASSERT_EQ(other.keywords.size(), 1u);
        // The continuation is joined by a line feed, with no carriage return left from the CRLF.
        EXPECT_EQ(other.keywords[0].value, "a\nb");
        EXPECT_EQ(other.otherLines, plain.otherLines);
        EXPECT_EQ(other.candela, plain.candela);
    }
}

TEST(IesReader, TextOperations) {
    // A CR LF pair counts as one break, while a lone CR or LF counts as one break each.
    EXPECT_EQ(SplitIesLines("a\r\nb\rc\n\nd"), (std::vector<std::string_view>{"a", "b", "c", "", "d"}));
    // A final break adds no empty last line.
    EXPECT_EQ(SplitIesLines("a\n"), (std::vector<std::string_view>{"a"}));
    // The text "\n\r\r\n" gives three empty lines: LF, then CR, then CR LF.
    EXPECT_EQ(SplitIesLines("\n\r\r\n"), (std::vector<std::string_view>{"", "", ""}));
    // Space, tab, vertical tab, form feed, CR and LF are all trimmed from both ends.
    EXPECT_EQ(TrimSpaces(" \t\v\fx y\r\n"), "x y");
    // Only ASCII letters change case; the byte 0xE9 passes through unchanged.
    EXPECT_EQ(UpperCaseText("tilt\xE9z"), "TILT\xE9Z");
    // The first argument is the text and the second the prefix; a shorter text cannot start with a
    // longer prefix.
    EXPECT_TRUE(StartsWithText("TILT=", "TILT"));
    EXPECT_FALSE(StartsWithText("TIL", "TILT"));
    // Tokens are split across several lines, with commas and blanks as separators and empty tokens
    // dropped.
    EXPECT_EQ(SplitTokens({",1,,2 ,", "\t3"}), (std::vector<std::string_view>{"1", "2", "3"}));
    EXPECT_TRUE(IsAscending({}));
    EXPECT_TRUE(IsAscending({5}));
    // The order is strict: equal neighbours fail, while an empty list or a single value passes.
    EXPECT_FALSE(IsAscending({1, 1}));
}

// The header before TILT= is limited by the bytes the reader keeps, not by its raw size: 200000
// blank lines read, while 3-byte "[]" records, label lines or a long identification fill the limit
// and are refused.
TEST(IesReader, HeaderTextBeyondItsBoundIsRefusedAndUpToItReadsWhole) {
    const std::string refused = "cabecalho antes da linha TILT= com mais de 262144 bytes - nao parece um arquivo IES";
    // Each such line keeps 100 bytes toward the bound, "[MORE] " plus the 93 fill bytes; the CR LF
    // adds nothing.
    const std::string line = "[MORE] " + std::string(93, 'x') + "\r\n"; // 100 bytes kept a line
    auto repeated = [](const std::string& piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // "[TEST] a" keeps 8 bytes; continuations then fill the bound exactly (the last one keeps "[MORE] " and its
    // fill), or pass it by one byte.
    const std::size_t lines = (kMaxIesHeaderBytes - 8 - 7) / 100;
    // The remaining 262144 - 8 - 262100 - 7 = 29 bytes fill the last continuation, landing exactly
    // on the bound; one more "z" passes it.
    const std::string fill = std::string(kMaxIesHeaderBytes - 8 - lines * 100 - 7, 'y');
    const std::string atBound = "IESNA:LM-63-2002\n[TEST] a\n" + repeated(line, lines) + "[MORE] " + fill + "\n";
    const std::string pastBound = "IESNA:LM-63-2002\n[TEST] a\n" + repeated(line, lines) + "[MORE] " + fill + "z\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"continuations up to the bound", File(atBound), true},
        {"continuations one byte past it", File(pastBound), false},
        {"four megabytes of continuations", File(repeated(line, 40'000)), false},
        {"empty keyword lines, each a record", File(repeated("[]\n", kMaxIesHeaderBytes / 2 + 1)), false},
        {"other lines", File(repeated("label\n", kMaxIesHeaderBytes / 5 + 1)), false},
        {"an unknown identification quoted in a warning",
         File("IESNA:" + std::string(kMaxIesHeaderBytes, 'v') + "\n[TEST] a\n"), false},
        {"blank lines are kept nowhere", File("IESNA:LM-63-2002\n" + repeated(" \n", 200'000) + "[TEST] a\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IesPhotometry p;
        IesReadResult r = ReadIesText(c.text, p);
        EXPECT_EQ(r.ok, c.ok);
        // Every refused case gives the same header message, whatever kind of line filled the
        // limit.
        EXPECT_EQ(r.error, c.ok ? "" : refused);
        if (c.ok) {
            ASSERT_EQ(p.keywords.size(), 1u);
            EXPECT_EQ(p.candela, (std::vector<std::vector<double>>{{100, 80, 50}}));
        }
    }
    // The value at the bound keeps every continuation, each after its line feed.
    IesPhotometry p;
    ASSERT_TRUE(ReadIesText(File(atBound), p).ok);
    // The value is "a", then one line feed for each of the 2622 continuations, 93 bytes from each
    // of the 2621 full lines, and the fill.
    EXPECT_EQ(p.keywords[0].value.size(), 1 + (lines + 1) + lines * 93 + fill.size());
    // The last continuation is kept whole, after its own line feed.
    EXPECT_EQ(p.keywords[0].value.substr(p.keywords[0].value.size() - fill.size() - 1), "\n" + fill);
}
