#include "Analysis/IlluminanceLevels.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

TEST(IlluminanceLevels, ParsesSeparatorsAndSortsUnique) {
    struct Case {
        const char* text;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"300 100,200", {100, 200, 300}}, {"300; 100,5", {100.5, 300}},     {"100;100;50", {50, 100}},
        {"\t75\t 20 ", {20, 75}},         {"12,5;50;100", {12.5, 50, 100}},
    };
    for (const Case& c : cases) {
        std::vector<double> levels;
        std::string error;
        EXPECT_TRUE(ParseIlluminanceLevels(c.text, levels, error)) << c.text;
        EXPECT_EQ(levels, c.expected) << c.text;
    }
}

TEST(IlluminanceLevels, RejectsBadTokensQuotingThem) {
    for (const char* token : {"abc", "0", "-50", "1e999", "100lx", "nan", "inf"}) {
        std::vector<double> levels;
        std::string error;
        EXPECT_FALSE(ParseIlluminanceLevels(std::string("100 ") + token, levels, error)) << token;
        EXPECT_EQ(error, std::string("\"") + token + "\" nao e um nivel valido (use numeros positivos, em lux)");
        EXPECT_EQ(levels, std::vector<double>{100}) << "levels read before the bad token stay";
    }
    std::vector<double> levels;
    std::string error;
    EXPECT_FALSE(ParseIlluminanceLevels("100\n200", levels, error)) << "a line break is not a separator";
    EXPECT_EQ(error, "\"100\n200\" nao e um nivel valido (use numeros positivos, em lux)");
    EXPECT_FALSE(ParseIlluminanceLevels("1,5; 2,x", levels, error));
    EXPECT_EQ(error, "\"2,x\" nao e um nivel valido (use numeros positivos, em lux)") << "token shown as typed";
}

TEST(IlluminanceLevels, EmptyTextHasNoLevel) {
    for (const char* text : {"", " ; ; ", "\t"}) {
        std::vector<double> levels{1.0};
        std::string error;
        EXPECT_FALSE(ParseIlluminanceLevels(text, levels, error));
        EXPECT_TRUE(levels.empty());
        EXPECT_EQ(error, "nenhum nivel informado");
    }
}

TEST(IlluminanceLevels, FormatRoundTrips) {
    EXPECT_EQ(FormatIlluminanceLevels(DefaultIlluminanceLevels()), "50; 100; 150; 200; 300; 500; 750; 1000");
    EXPECT_EQ(FormatIlluminanceLevels({}), "");
    const std::string text = FormatIlluminanceLevels({50, 100, 12.5});
    EXPECT_EQ(text, "50; 100; 12,5");
    std::vector<double> levels;
    std::string error;
    ASSERT_TRUE(ParseIlluminanceLevels(text, levels, error));
    EXPECT_EQ(levels, (std::vector<double>{12.5, 50, 100}));
}

TEST(Palette, ColoursSpreadOverStops) {
    auto same = [](RgbColour a, RgbColour b) {
        return std::abs(a.r - b.r) < 1e-12 && std::abs(a.g - b.g) < 1e-12 && std::abs(a.b - b.b) < 1e-12;
    };
    EXPECT_TRUE(same(PaletteColour(0, 0, 9), {0.12, 0.10, 0.50}));
    EXPECT_TRUE(same(PaletteColour(0, 8, 9), {0.85, 0.10, 0.10}));
    EXPECT_TRUE(same(PaletteColour(0, 5, 1), {0.12, 0.10, 0.50})) << "count 1 gives the first stop";
    EXPECT_TRUE(same(PaletteColour(1, 20, 9), {1.00, 0.98, 0.80})) << "index beyond the last band";
    EXPECT_TRUE(same(PaletteColour(2, 1, 3), {0.625, 0.625, 0.625})) << "midway between the two grey stops";
    EXPECT_TRUE(same(PaletteColour(0, 1, 3), {0.30, 0.78, 0.30})) << "middle band lands on the middle stop";
    EXPECT_EQ(&PaletteStops(7), &PaletteStops(0));
    EXPECT_EQ(PaletteStops(0).size(), 7u);
    EXPECT_EQ(PaletteStops(1).size(), 6u);
    EXPECT_EQ(PaletteStops(2).size(), 2u);
    EXPECT_STREQ(PaletteSchemeNames()[2], "Tons de cinza");
}

TEST(Palette, EveryStopAsGiven) {
    // With as many bands as stops, band k lands exactly on stop k.
    const std::vector<std::vector<RgbColour>> schemes{
        {{0.12, 0.10, 0.50},
         {0.15, 0.40, 0.95},
         {0.10, 0.80, 0.90},
         {0.30, 0.78, 0.30},
         {0.98, 0.90, 0.20},
         {0.98, 0.55, 0.10},
         {0.85, 0.10, 0.10}},
        {{0.20, 0.05, 0.35},
         {0.55, 0.05, 0.45},
         {0.85, 0.20, 0.20},
         {0.98, 0.55, 0.10},
         {1.00, 0.85, 0.30},
         {1.00, 0.98, 0.80}},
        {{0.30, 0.30, 0.30}, {0.95, 0.95, 0.95}},
    };
    for (int scheme = 0; scheme < 3; ++scheme) {
        const std::vector<RgbColour>& stops = schemes[static_cast<std::size_t>(scheme)];
        const int count = static_cast<int>(stops.size());
        for (int k = 0; k < count; ++k) {
            const RgbColour c = PaletteColour(scheme, k, count);
            const RgbColour& e = stops[static_cast<std::size_t>(k)];
            EXPECT_NEAR(c.r, e.r, 1e-12) << scheme << " stop " << k;
            EXPECT_NEAR(c.g, e.g, 1e-12) << scheme << " stop " << k;
            EXPECT_NEAR(c.b, e.b, 1e-12) << scheme << " stop " << k;
        }
    }
    EXPECT_STREQ(PaletteSchemeNames()[0], "Espectro (azul a vermelho)");
    EXPECT_STREQ(PaletteSchemeNames()[1], "Calor (violeta a amarelo)");
}
