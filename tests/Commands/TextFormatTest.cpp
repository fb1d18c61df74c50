#include "AddOn/TextFormat.hpp"
#include "Commands/VerticalDrawing.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace Commands = Kandelor::Commands;

TEST(TextFormat, FixedDecimalsAsPrintfRoundsThem) {
    struct Case {
        double value;
        int decimals;
        const char* point;
        const char* comma;
    } cases[] = {
        {2.5, 0, "2", "2"}, // ties go to even, as printf does on the exact binary value
        {3.5, 0, "4", "4"},
        {0.125, 2, "0.12", "0,12"}, // 0.125 is exact: half to even
        {2.675, 2, "2.67", "2,67"}, // 2.675 lies below the tie in binary
        {2.5, 2, "2.50", "2,50"},
        {-0.01, 1, "-0.0", "-0,0"},      // the sign stays on a negative value printed as zero
        {1234.5, 1, "1234.5", "1234,5"}, // no digit grouping
        {8.99418, 2, "8.99", "8,99"},
        {1e20, 1, "100000000000000000000.0", "100000000000000000000,0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Commands::FormatFixed(c.value, c.decimals), c.point) << c.value;
        EXPECT_EQ(Commands::FormatFixedComma(c.value, c.decimals), c.comma) << c.value;
    }
}

TEST(TextFormat, AgreesWithPrintfOnManyValuesAndIgnoresTheLocale) {
    std::setlocale(LC_NUMERIC, "C");
    char expected[512];
    for (int i = -2000; i <= 2000; ++i) {
        const double value = i * 0.0137 + i * i * 1e-5;
        for (int decimals = 0; decimals <= 4; ++decimals) {
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            ASSERT_EQ(Commands::FormatFixed(value, decimals), expected) << value << " " << decimals;
        }
    }
    // The largest double is written whole rather than cut to a shorter, wrong number.
    std::snprintf(expected, sizeof expected, "%.*f", 2, 1.7976931348623157e308);
    EXPECT_EQ(Commands::FormatFixed(1.7976931348623157e308, 2), expected);
}

TEST(TextFormat, Utf8OfHostText) {
    EXPECT_EQ(Commands::Utf8FromUniString(GS::UniString(u"Iluminância")), "Iluminância");
}

// A plane without calculation points has empty statistics: its line must not read as 0 lx.
TEST(TextFormat, StatisticsLinesOfPlanesWithAndWithoutPoints) {
    const Kandelor::Simulation::GridStatistics none;
    const Kandelor::Simulation::GridStatistics some{12, 312.4, 201.0, 456.0, 0.643};
    EXPECT_EQ(Commands::SurfaceStatisticsLine("Sala parede 1", none), "Sala parede 1: sem pontos de calculo");
    EXPECT_EQ(Commands::SurfaceStatisticsLine("Sala teto", some), "Sala teto: Em 312 lx, U0 0.64");
    EXPECT_EQ(Commands::PlaneStatisticsLine("parede A", none, 0), "parede A: sem pontos de calculo");
    EXPECT_EQ(Commands::PlaneStatisticsLine("parede A", some, 12),
              "parede A: Ev 312 lx, Ev min 201 lx, Ev max 456 lx, U0 0.64 (12 pontos)");
}
