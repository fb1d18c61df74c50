#include "Photometry/NumberText.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Kandelor::Photometry;

TEST(NumberText, ReadsTheLongestNumberAtTheStart) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        bool ok;
        double value;
        std::size_t used;
    };
    const Case cases[] = {
        {"82.5abc", true, 82.5, 4},
        {"  \t-12e1x", true, -120, 8},
        {"+7", true, 7, 2},
        {"1e", true, 1, 1},
        {"1.5e+", true, 1.5, 3},
        {".5", true, 0.5, 2},
        {"5.", true, 5, 2},
        {"0x1A", true, 26, 4},
        {"-0X.8p1", true, -1, 7},
        {"0x", true, 0, 1},
        {"0xg", true, 0, 1},
        {"1e-400", true, 0, 6},
        {"1e400", true, inf, 5},
        {"-1e400", true, -inf, 6},
        {"0x1p-5000", true, 0, 9},
        {"0x1p5000", true, inf, 8},
        {"0.000001e-320", true, 0, 13},
        {"123456789e-330", true, 1.23456789e-322, 14},
        {"INFINITY", true, inf, 8},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"+-3", false, 0, 0},
        {"-+3", false, 0, 0},
        {"abc", false, 0, 0},
        {".e1", false, 0, 0},
        {",5", false, 0, 0},
    };
    for (const Case& c : cases) {
        double value = -99;
        std::size_t used = 99;
        EXPECT_EQ(ParseNumberPrefix(c.text, value, used), c.ok) << c.text;
        EXPECT_EQ(used, c.ok ? c.used : 0u) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
    double value = 0;
    std::size_t used = 0;
    ASSERT_TRUE(ParseNumberPrefix("-1e-400", value, used));
    EXPECT_TRUE(value == 0.0 && std::signbit(value));
    ASSERT_TRUE(ParseNumberPrefix("nan", value, used));
    EXPECT_TRUE(std::isnan(value));
}

// The C library's own reading (the process runs in the classic locale) is the reference: same length read, same
// bits, on random texts built from the characters that numbers are made of and on values near both ends of double.
TEST(NumberText, AgreesWithTheCLibrary) {
    std::mt19937 random(2024);
    const std::string alphabet = "0123456789.eE+-xXpPafinty ";
    std::vector<std::string> texts = {"1e-320",
                                      "2.4703282292062328e-324",
                                      "2.4703282292062327e-324",
                                      "1.7976931348623158e308",
                                      "1.7976931348623159e308",
                                      "0x1p-1075",
                                      "0x1.fffffffffffffp1023",
                                      "0x1.fffffffffffff8p1023",
                                      "1e-99999999999"};
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        for (int k = 1 + static_cast<int>(random() % 12); k > 0; --k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    for (int i = 0; i < 20000; ++i)
        texts.push_back(std::to_string(random() % 100000000) + "e" +
                        std::to_string(-330 + static_cast<int>(random() % 30)));
    for (const std::string& text : texts) {
        double value = 0;
        std::size_t used = 0;
        bool ok = ParseNumberPrefix(text, value, used);
        char* end = nullptr;
        double expected = std::strtod(text.c_str(), &end);
        auto expectedUsed = static_cast<std::size_t>(end - text.c_str());
        ASSERT_EQ(ok, expectedUsed > 0) << text;
        ASSERT_EQ(used, expectedUsed) << text;
        if (ok && !std::isnan(expected)) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << text;
        }
    }
}

// IES files write numbers in decimal; the other forms the C library reads are no number of theirs.
TEST(NumberText, DecimalNumbersAsIesFilesWriteThem) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},  {"-2", true, -2},         {"3.", true, 3},        {".5", true, 0.5},
        {"1e5", true, 1e5},  {"1.5E+05", true, 1.5e5}, {"+7", true, 7},        {"-0.25e-2", true, -0.0025},
        {"1e-400", true, 0}, {"007", true, 7},         {"0x1p1023", false, 0}, {"0x3E8", false, 0},
        {"inf", false, 0},   {"-Infinity", false, 0},  {"nan", false, 0},      {"NaN(1)", false, 0},
        {"1e400", false, 0}, {"1e", false, 0},         {"1.5e+", false, 0},    {".", false, 0},
        {".e1", false, 0},   {"1.5.3", false, 0},      {" 1", false, 0},       {"1 ", false, 0},
        {"", false, 0},      {"+-1", false, 0},        {"1d5", false, 0},      {"1_000", false, 0},
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_EQ(ParseDecimalNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
