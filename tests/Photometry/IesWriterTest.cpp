#include "ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/NumberText.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace Kandelor::Photometry;
using namespace Kandelor::Photometry::Testing;

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void ExpectSameBits(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(SameBits(a[i], b[i])) << what << "[" << i << "]: " << a[i] << " vs " << b[i];
}

} // namespace

TEST(IesWriter, NumberText) {
    const std::pair<double, const char*> cases[] = {
        {1000, "1000"},
        {100000, "1e+05"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {12.5, "12.5"},
        {0.00015, "0.00015"},
        {0.000015, "1.5e-05"},
        {15000000, "1.5e+07"},
        {1234567, "1234567"},
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {2.5e6, "2500000"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-12.5, "-12.5"},
        {10000, "10000"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {123456.7, "123456.7"},
        {1.5e-10, "1.5e-10"},
        {0.30000000000000004, "0.30000000000000004"},
        {90, "90"},
        {-1, "-1"},
        {0.9687, "0.9687"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatNumber(value), text) << value;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatNumber(inf), "inf");
    EXPECT_EQ(FormatNumber(-inf), "-inf");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::quiet_NaN()), "-nan(ind)");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::signaling_NaN()), "nan(snan)");
}

TEST(IesWriter, NumberTextRoundTripsEveryFiniteDouble) {
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        double value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
            continue;
        std::string text = FormatNumber(value);
        double back = 0.0;
        std::size_t used = 0;
        ASSERT_TRUE(ParseNumberPrefix(text, back, used)) << text;
        EXPECT_EQ(used, text.size()) << text;
        EXPECT_TRUE(SameBits(value, back)) << text;
    }
}

TEST(IesWriter, DefaultRecord) {
    EXPECT_EQ(WriteIesText(IesPhotometry{}), "IESNA:LM-63-2002\r\nTILT=NONE\r\n1 1000 1 0 0 1 2 0 0 0\r\n1 1 0\r\n");
}

TEST(IesWriter, KeywordsOtherLinesAndTilt) {
    IesPhotometry p;
    p.formatVersion = 0;
    p.keywords = {{"NAME", ""}, {"FEED", "\n"}, {"TEST", "a\n\nb"}, {"END", "x\n"}};
    p.otherLines = {"Made by X"};
    p.tiltMode = 1;
    p.tiltGeometry = 3;
    p.tiltAngles = {0, 45, 90};
    p.tiltFactors = {1, 0.9, 0.5};
    EXPECT_EQ(WriteIesText(p), "IESNA:LM-63-2002\r\n"
                               "[NAME]\r\n"
                               "[FEED] \r\n"
                               "[TEST] a\r\n[MORE] \r\n[MORE] b\r\n"
                               "[END] x\r\n"
                               "[OTHER] Made by X\r\n"
                               "TILT=INCLUDE\r\n3\r\n3\r\n0 45 90\r\n1 0.9 0.5\r\n"
                               "1 1000 1 0 0 1 2 0 0 0\r\n1 1 0\r\n");
    p.tiltMode = 2;
    p.tiltFile = "lamp.tlt";
    EXPECT_NE(WriteIesText(p).find("\r\nTILT=lamp.tlt\r\n1 1000 1 0 0"), std::string::npos);
    p.tiltMode = 7;
    EXPECT_EQ(WriteIesText(p).find("TILT"), std::string::npos);
}

// Texts from outside the reader (keyword rows of a library part, edited identification texts) may hold carriage
// returns: they must not add header lines, end the header early or turn into data.
TEST(IesWriter, LineBreaksInsideTextsKeepTheHeaderLines) {
    IesPhotometry p;
    p.keywords = {{"LUMINAIRE", "a\rTILT=NONE\r9 9"}, {"LAMP", "b\r\nc\r"}, {"N\rTILT=NONE", "v"}};
    p.otherLines = {"x\ry"};
    p.tiltMode = 2;
    p.tiltFile = "f.tlt\n5";
    p.verticalAngles = {0, 90};
    p.horizontalAngles = {0};
    p.candela = {{100, 50}};
    std::string text = WriteIesText(p);
    EXPECT_EQ(text, "IESNA:LM-63-2002\r\n"
                    "[LUMINAIRE] a\r\n[MORE] TILT=NONE\r\n[MORE] 9 9\r\n"
                    "[LAMP] b\r\n[MORE] c\r\n"
                    "[N TILT=NONE] v\r\n"
                    "[OTHER] x y\r\n"
                    "TILT=f.tlt 5\r\n"
                    "1 1000 1 2 1 1 2 0 0 0\r\n1 1 0\r\n0 90\r\n0\r\n100 50\r\n");
    IesPhotometry back;
    IesReadResult r = ReadIesText(text, back);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(back.tiltMode, 2);
    EXPECT_EQ(back.tiltFile, "f.tlt 5");
    EXPECT_EQ(back.numberOfLamps, 1);
    EXPECT_EQ(back.candela, p.candela);
    ASSERT_EQ(back.keywords.size(), 4u);
    EXPECT_EQ(back.keywords[0].value, "a\nTILT=NONE\n9 9");
    EXPECT_EQ(back.keywords[1].value, "b\nc");
    EXPECT_EQ(back.keywords[2].name, "N TILT=NONE");
    EXPECT_EQ(back.keywords[3].value, "x y");
}

TEST(IesWriter, ListsTakeTenValuesALine) {
    IesPhotometry p;
    for (int i = 0; i < 11; ++i)
        p.verticalAngles.push_back(i * 9);
    p.horizontalAngles = {0, 90, 180, 270, 360, 361, 362, 363, 364, 365};
    p.candela = {std::vector<double>(11, 5.0), {}, std::vector<double>(11, 0.25)};
    std::string text = WriteIesText(p);
    EXPECT_NE(text.find("1 1000 1 11 10 1 2 0 0 0\r\n1 1 0\r\n"
                        "0 9 18 27 36 45 54 63 72 81\r\n90\r\n"
                        "0 90 180 270 360 361 362 363 364 365\r\n"
                        "5 5 5 5 5 5 5 5 5 5\r\n5\r\n"
                        "0.25 0.25 0.25 0.25 0.25 0.25 0.25 0.25 0.25 0.25\r\n0.25\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("0.25\r\n"));
}

// Every number of every external file comes back exactly after writing and reading again.
TEST(IesWriter, ExternalFilesRoundTripBitForBit) {
    auto files = ExternalIesFiles();
    ASSERT_GE(files.size(), 5u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        IesPhotometry first;
        IesReadResult r1 = ReadIesText(ReadWholeFile(path), first);
        ASSERT_TRUE(r1.ok) << r1.error;
        std::string written = WriteIesText(first);
        IesPhotometry second;
        IesReadResult r2 = ReadIesText(written, second);
        ASSERT_TRUE(r2.ok) << r2.error;
        EXPECT_EQ(second.formatVersion, 3);
        EXPECT_EQ(second.tiltMode, first.tiltMode);
        EXPECT_EQ(second.tiltFile, first.tiltFile);
        EXPECT_EQ(second.tiltGeometry, first.tiltGeometry);
        ExpectSameBits(second.tiltAngles, first.tiltAngles, "tiltAngles");
        ExpectSameBits(second.tiltFactors, first.tiltFactors, "tiltFactors");
        EXPECT_EQ(second.numberOfLamps, first.numberOfLamps);
        EXPECT_EQ(second.photometricType, first.photometricType);
        EXPECT_EQ(second.unitsType, first.unitsType);
        ExpectSameBits({second.lumensPerLamp, second.candelaMultiplier, second.width, second.length, second.height,
                        second.ballastFactor, second.futureUse, second.inputWatts},
                       {first.lumensPerLamp, first.candelaMultiplier, first.width, first.length, first.height,
                        first.ballastFactor, first.futureUse, first.inputWatts},
                       "header");
        ExpectSameBits(second.verticalAngles, first.verticalAngles, "verticalAngles");
        ExpectSameBits(second.horizontalAngles, first.horizontalAngles, "horizontalAngles");
        ASSERT_EQ(second.candela.size(), first.candela.size());
        for (std::size_t h = 0; h < first.candela.size(); ++h)
            ExpectSameBits(second.candela[h], first.candela[h], "candela");
        // Keywords come back unchanged, other lines as OTHER keywords after them.
        ASSERT_EQ(second.keywords.size(), first.keywords.size() + first.otherLines.size());
        for (std::size_t k = 0; k < first.keywords.size(); ++k) {
            EXPECT_EQ(second.keywords[k].name, first.keywords[k].name);
            EXPECT_EQ(second.keywords[k].value, first.keywords[k].value);
        }
        for (std::size_t k = 0; k < first.otherLines.size(); ++k) {
            EXPECT_EQ(second.keywords[first.keywords.size() + k].name, "OTHER");
            EXPECT_EQ(second.keywords[first.keywords.size() + k].value, first.otherLines[k]);
        }
        EXPECT_TRUE(second.otherLines.empty());
        // A second round is a fixed point.
        EXPECT_EQ(WriteIesText(second), written);
    }
}
