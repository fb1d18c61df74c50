/*
 * Tests for the engine settings model that feeds rtrace, covering presets, range clamping, cost
 * estimates, summaries and warnings, argument lists and the stored text form. Profile detection is
 * checked against values alone, so the stored profile number and the process count do not decide
 * it. The parser must clamp before it detects and must reset its output to the defaults on every
 * failure. The cost tests pin the formula's ratios and its 0.01 floor, including inputs far
 * outside the clamp ranges.
 */
#include "Simulation/EngineSettings.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

TEST(EngineSettings, PresetsAndDetection) {
    // Setting the profile field to Custom leaves detection unchanged, so DetectProfile compares
    // the numeric values and ignores the stored label.
    EngineSettings quick = ProfilePreset(QuickStudy);
    quick.profile = Custom;
    EXPECT_EQ(DetectProfile(quick), QuickStudy);

    EngineSettings design;
    // Only the process count differs from the defaults, and detection still reports Design, so
    // processes are not part of any preset.
    design.processes = 12;
    EXPECT_EQ(DetectProfile(design), Design);
    // A difference of 1e-8 in accuracy is enough to fall out of the preset, so the comparison uses
    // no tolerance wider than that.
    design.ambientAccuracy = 0.15 + 1e-8;
    EXPECT_EQ(DetectProfile(design), Custom);

    // Asking for the Custom preset returns the Design values labelled Design, which equal a
    // default-built EngineSettings.
    const EngineSettings custom = ProfilePreset(Custom);
    EXPECT_EQ(custom.profile, Design);
    EXPECT_TRUE(MatchesPreset(custom, EngineSettings{}));
    EXPECT_EQ(DetectProfile(ProfilePreset(Presentation)), Presentation);
    EXPECT_STREQ(ProfileName(7), "Personalizado");
    EXPECT_STREQ(ProfileName(2), "Apresentação / final");
}

TEST(EngineSettings, Clamping) {
    // Every field out of range is pulled to its nearest bound, for example divisions 10 becomes 64
    // and resolution 100000 becomes 2048, while profile 9 is kept as is.
    const EngineSettings c = ClampEngineSettings({.profile = 9,
                                                  .ambientBounces = -1,
                                                  .ambientDivisions = 10,
                                                  .ambientSupersamples = 5000,
                                                  .ambientResolution = 100000,
                                                  .ambientAccuracy = 0.01,
                                                  .limitWeight = 1.0,
                                                  .processes = -4});
    EXPECT_EQ(c.profile, 9);
    EXPECT_EQ(c.ambientBounces, 0);
    EXPECT_EQ(c.ambientDivisions, 64);
    EXPECT_EQ(c.ambientSupersamples, 4096);
    EXPECT_EQ(c.ambientResolution, 2048);
    EXPECT_DOUBLE_EQ(c.ambientAccuracy, 0.05);
    EXPECT_DOUBLE_EQ(c.limitWeight, 0.05);
    EXPECT_EQ(c.processes, 0);
}

TEST(EngineSettings, RelativeCost) {
    // Costs are relative to the defaults, so the Design settings cost exactly 1.0.
    EXPECT_DOUBLE_EQ(RelativeCost(EngineSettings{}), 1.0);
    EXPECT_NEAR(RelativeCost(ProfilePreset(QuickStudy)), 0.0797, 1e-4);
    EXPECT_NEAR(RelativeCost(ProfilePreset(Presentation)), 2.8125, 1e-4);
    // With zero bounces the cost is 0.02 even at 8192 divisions, so the divisions count does not
    // enter this case.
    EXPECT_DOUBLE_EQ(EngineCost({.ambientBounces = 0, .ambientDivisions = 8192}), 0.02);
    // One bounce costs 1/1.8 of the default two bounces, which fixes the ratio between the one-
    // and two-bounce terms.
    EXPECT_NEAR(RelativeCost({.ambientBounces = 1}), 1 / 1.8, 1e-12);
    const EngineSettings cheapest{.ambientBounces = 1,
                                  .ambientDivisions = 64,
                                  .ambientSupersamples = 0,
                                  .ambientResolution = 16,
                                  .ambientAccuracy = 0.5,
                                  .limitWeight = 0.05};
    // The raw cost of the cheapest settings goes below 0.01, but RelativeCost floors it at 0.01.
    EXPECT_LT(EngineCost(cheapest), 0.01);
    EXPECT_DOUBLE_EQ(RelativeCost(cheapest), 0.01);
}

TEST(EngineSettings, RelativeCostIsANumberForValuesOutsideTheirRanges) {
    // Each case lies outside the clamp ranges, including NaN, infinity and both int32 extremes,
    // and the cost must still be a number at or above the floor.
    const EngineSettings cases[] = {
        {.ambientAccuracy = std::nan("")},
        {.ambientAccuracy = -1.0},
        {.ambientAccuracy = INFINITY},
        {.ambientResolution = -256},
        {.ambientDivisions = -5000, .ambientSupersamples = 0},
        {.ambientDivisions = INT32_MIN, .ambientSupersamples = INT32_MIN},
        {.ambientDivisions = INT32_MAX, .ambientSupersamples = INT32_MAX},
        {.ambientBounces = -3},
    };
    for (const EngineSettings& s : cases) {
        const double cost = RelativeCost(s);
        EXPECT_FALSE(std::isnan(cost)) << s.ambientAccuracy << " " << s.ambientResolution << " " << s.ambientDivisions;
        EXPECT_GE(cost, 0.01);
    }
}

TEST(EngineSettings, SummaryAndWarnings) {
    // The Design summary shows only bounces and rays, while settings that match no preset list
    // every ambient value with six significant digits at most.
    EXPECT_EQ(EngineSummary(EngineSettings{}), "Projeto (reflexões 2, raios 1024)");
    EXPECT_EQ(EngineSummary({.ambientBounces = 4,
                             .ambientDivisions = 2048,
                             .ambientSupersamples = 1024,
                             .ambientResolution = 512,
                             .ambientAccuracy = 0.1,
                             .limitWeight = 0.001}),
              "Personalizado (reflexões 4, raios 2048, supers. 1024, res. 512, toler. 0.1, limite 0.001)");

    EXPECT_TRUE(EngineWarnings(EngineSettings{}).empty());
    // Six bounces trigger both the bounce-count warning and the heavy-cost warning, in that order.
    const auto six = EngineWarnings({.ambientBounces = 6});
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[0], "Mais de 4 reflexões raramente muda o resultado e multiplica o tempo.");
    EXPECT_EQ(six[1], "Configuração pesada: o cálculo deve levar mais de 6 vezes o perfil Projeto.");
    const auto none = EngineWarnings({.ambientBounces = 0});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].rfind("Sem reflexões", 0), 0u);
}

TEST(EngineSettings, RtraceArguments) {
    const std::vector<std::string> expected{"-h",  "-I+", "-dj", "0",    "-lr", "8",     "-dt",      "0",   "-dc",
                                            "1",   "-ds", "0.1", "-ab",  "2",   "-ad",   "1024",     "-as", "512",
                                            "-ar", "256", "-aa", "0.15", "-lw", "0.002", "scene.oct"};
    // The 25 arguments are fixed flags, then the direct-light group at indexes 6 to 11, the
    // ambient values, and the octree last. In this list, index 13 holds the -ab value and index 23
    // holds the -lw value.
    EXPECT_EQ(EngineRtraceArguments(EngineSettings{}, "scene.oct"), expected);
    // Clamped before use.
    const auto args = EngineRtraceArguments({.ambientBounces = 20, .limitWeight = 0.00001}, "o.oct");
    EXPECT_EQ(args[13], "8");
    EXPECT_EQ(args[23], "0.0001");
}

TEST(EngineSettings, ManyLightSourcesLetRtraceLeaveTheFaintestUntested) {
    const struct {
        std::uint64_t sources;
        const char* threshold;
    } cases[] = {{0, "0"}, {5, "0"}, {64, "0"}, {65, "0.002"}, {384, "0.002"}};
    for (const auto& c : cases) {
        const std::vector<std::string> direct{"-dt", c.threshold, "-dc", "1", "-ds", "0.1"};
        EXPECT_EQ(DirectLightArguments(c.sources), direct) << c.sources;
        // Passing a source count changes only the direct-light slice, and the length and bounce
        // value stay the same.
        const auto args = EngineRtraceArguments(EngineSettings{}, "scene.oct", c.sources);
        ASSERT_EQ(args.size(), 25u);
        EXPECT_EQ(std::vector<std::string>(args.begin() + 6, args.begin() + 12), direct) << c.sources;
        EXPECT_EQ(args[13], "2");
    }
}

TEST(EngineSettings, NumberTexts) {
    // ShortestNumberText switches to exponent form for 0.0001, while FormatEngineNumber keeps
    // fixed notation and rounds to six significant digits.
    EXPECT_EQ(ShortestNumberText(0.0001), "1e-04");
    EXPECT_EQ(ShortestNumberText(0.001), "0.001");
    EXPECT_EQ(ShortestNumberText(0.15), "0.15");
    EXPECT_EQ(FormatEngineNumber(0.123456789), "0.123457");
    EXPECT_EQ(FormatEngineNumber(0.0001), "0.0001");
}

TEST(EngineSettings, StoredTextRoundTrip) {
    // The stored form is a header line, then the profile, bounces, divisions, supersamples,
    // resolution, accuracy, weight and processes on one line.
    EXPECT_EQ(FormatEngineSettings(EngineSettings{}), "KandelorEngine 1\n1 2 1024 512 256 0.15 0.002 0\n");

    const EngineSettings custom{.profile = Custom,
                                .ambientBounces = 4,
                                .ambientDivisions = 3000,
                                .ambientSupersamples = 100,
                                .ambientResolution = 300,
                                .ambientAccuracy = 0.1234567890123,
                                .limitWeight = 0.0001,
                                .processes = 7};
    EngineSettings back;
    ASSERT_TRUE(ParseEngineSettings(FormatEngineSettings(custom), back));
    EXPECT_EQ(back.profile, Custom);
    EXPECT_EQ(back.ambientDivisions, 3000);
    // The stored text keeps enough digits for an exact round trip, unlike the six-digit argument
    // format.
    EXPECT_EQ(back.ambientAccuracy, custom.ambientAccuracy); // exact
    EXPECT_EQ(back.limitWeight, custom.limitWeight);
    EXPECT_EQ(back.processes, 7);
}

TEST(EngineSettings, StoredTextFaults) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        int profile;
        int bounces;
    };
    const Case cases[] = {
        {"crlf header", "KandelorEngine 1\r\n1 2 1024 512 256 0.15 0.002 0\r\n", false, Design, 2},
        {"profile 7", "KandelorEngine 1\n7 2 1024 512 256 0.15 0.002 0\n", false, Design, 2},
        {"presentation as custom", "KandelorEngine 1\n3 3 1024 512 256 0.12 0.001 0\n", true, Presentation, 3},
        {"bounces clamped", "KandelorEngine 1\n1 12 1024 512 256 0.15 0.002 0\n", true, Custom, 8},
        {"missing value", "KandelorEngine 1\n1 2 1024 512 256 0.15 0.002\n", false, Design, 2},
        {"text value", "KandelorEngine 1\n1 x 1024 512 256 0.15 0.002 0\n", false, Design, 2},
        {"wrong header", "KandelorEngine 2\n1 4 1024 512 256 0.15 0.002 0\n", false, Design, 2},
        {"empty", "", false, Design, 2},
        {"trailing text ignored", "KandelorEngine 1\n0 2 256 64 128 0.25 0.005 3 extra\n", true, QuickStudy, 2},
        // A value that is not a number would reach rtrace as "-aa nan": unreadable, like text.
        {"nan accuracy", "KandelorEngine 1\n1 4 1024 512 256 nan 0.002 0\n", false, Design, 2},
        {"infinite weight", "KandelorEngine 1\n1 4 1024 512 256 0.15 -inf 0\n", false, Design, 2},
    };
    for (const Case& c : cases) {
        // The output starts with bounces 5. Each failing case expects profile Design and bounces
        // 2, so a failed parse resets the output to the defaults instead of leaving it untouched.
        EngineSettings out{.ambientBounces = 5};
        EXPECT_EQ(ParseEngineSettings(c.text, out), c.ok) << c.name;
        EXPECT_EQ(out.profile, c.profile) << c.name;
        EXPECT_EQ(out.ambientBounces, c.bounces) << c.name;
    }
}
