#include "Photometry/Identification.hpp"
#include "ExternalIesFiles.hpp"
#include "Photometry/LuminaireTypeKey.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Photometry;

namespace {

IesPhotometry WithKeywords(std::vector<IesKeyword> keywords) {
    IesPhotometry p;
    p.keywords = std::move(keywords);
    return p;
}

} // namespace

TEST(Identification, ReadsTheFourKeywordsAsStored) {
    LuminaireIdentification empty = IdentificationFromKeywords(IesPhotometry{});
    EXPECT_EQ(empty.manufacturer, "");
    EXPECT_EQ(empty.catalogCode, "");
    EXPECT_EQ(empty.description, "");
    EXPECT_EQ(empty.lamp, "");
    EXPECT_EQ(empty.colourRendering, 0.0);

    IesPhotometry p = WithKeywords({{"MANUFAC", " Acme "},
                                    {"LUMCAT", "X-1"},
                                    {"LUMCAT", "X-2"},
                                    {"LUMINAIRE", "Lumin\xC3\xA1ria"},
                                    {"LAMP", "LED CRI 90"},
                                    {"lamp", "other"},
                                    {"_RA", "82.5"}});
    LuminaireIdentification id = IdentificationFromKeywords(p);
    EXPECT_EQ(id.manufacturer, " Acme ");
    EXPECT_EQ(id.catalogCode, "X-1");
    EXPECT_EQ(id.description, "Lumin\xC3\xA1ria");
    EXPECT_EQ(id.lamp, "LED CRI 90");
    EXPECT_EQ(id.colourRendering, 82.5);
}

TEST(Identification, RaFromTheRaKeyword) {
    const std::pair<const char*, double> cases[] = {
        {"82.5", 82.5}, {"100", 100}, {"90 (tipico)", 90}, {" 85", 85}, {"1e2", 100},  {"0", 0},
        {"-5", 0},      {"150", 0},   {"abc", 0},          {"", 0},     {"100.01", 0}, {"nan", 0},
    };
    for (const auto& [text, expected] : cases) {
        IesPhotometry p = WithKeywords({{"LAMP", "CRI 70"}, {"_RA", text}});
        EXPECT_EQ(ColourRenderingFromRaKeyword(p), expected) << text;
        EXPECT_EQ(ColourRenderingFromKeywords(p), expected > 0 ? expected : 70.0) << text;
    }
    EXPECT_EQ(ColourRenderingFromRaKeyword(WithKeywords({{"_ra", "80"}})), 0.0);
    EXPECT_TRUE(IsRaKeyword("_RA"));
    EXPECT_FALSE(IsRaKeyword("_ra"));
}

TEST(Identification, RaFromKeywordTexts) {
    const std::pair<const char*, double> cases[] = {
        {"LED 4000K CRI>80", 80},
        {"Ra \xE2\x89\xA5 90", 90},
        {"IRC: 85", 85},
        {"Ra 9", 0},
        {"CRI 1000", 0},
        {"Ra 15", 0},
        {"Ra 15 CRI=95", 95},
        {"Ra 15, ra 88", 88},
        {"para 80", 0},
        {"ra80", 80},
        {"RA = 100", 100},
        {"cri 101", 0},
        {"ra 82 irc 83 cri 84", 84},
        {"ra 82 irc 83", 83},
        {"cri 1 ra 90", 90},
        {"x-cri 85", 85},
        {"ra\t85", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ColourRenderingFromKeywords(WithKeywords({{"LAMP", text}})), expected) << text;
    // Names are not searched; the first keyword with a usable value wins.
    EXPECT_EQ(ColourRenderingFromKeywords(WithKeywords({{"CRI", "x"}, {"A", "ra 70"}, {"B", "cri 95"}})), 70.0);
    IesPhotometry withLines = WithKeywords({});
    withLines.otherLines = {"CRI 90"};
    EXPECT_EQ(ColourRenderingFromKeywords(withLines), 0.0);
}

TEST(Identification, ApplyWritesKeywords) {
    IesPhotometry p = WithKeywords(
        {{"LUMCAT", "old"}, {"TEST", "t"}, {"LUMCAT", "dup"}, {"LAMP", "old lamp"}, {"_RA", "70"}, {"_RA", "71"}});
    LuminaireIdentification id;
    id.manufacturer = "  Acme \t";
    id.catalogCode = "C-9";
    id.description = "";
    id.lamp = "";
    id.colourRendering = 82.5;
    ApplyIdentification(id, p);
    ASSERT_EQ(p.keywords.size(), 5u);
    EXPECT_EQ(p.keywords[0].name, "LUMCAT");
    EXPECT_EQ(p.keywords[0].value, "C-9");
    EXPECT_EQ(p.keywords[1].name, "TEST");
    EXPECT_EQ(p.keywords[2].name, "LAMP");
    EXPECT_EQ(p.keywords[2].value, "");
    EXPECT_EQ(p.keywords[3].name, "_RA");
    EXPECT_EQ(p.keywords[3].value, "83");
    EXPECT_EQ(p.keywords[4].name, "MANUFAC");
    EXPECT_EQ(p.keywords[4].value, "Acme");
    EXPECT_EQ(KeywordValue(p, "LUMINAIRE"), "");

    for (const auto& [ra, text] : std::vector<std::pair<double, const char*>>{{100.4, "100"}, {0.5, "1"}}) {
        id.colourRendering = ra;
        ApplyIdentification(id, p);
        EXPECT_EQ(KeywordValue(p, "_RA"), text);
    }
    for (double ra : {100.6, 0.0, 0.4, -3.0}) {
        p.keywords.push_back({"_RA", "1"});
        id.colourRendering = ra;
        ApplyIdentification(id, p);
        for (const IesKeyword& k : p.keywords)
            EXPECT_NE(k.name, "_RA") << ra;
        EXPECT_EQ(p.keywords[1].name, "TEST");
    }
}

TEST(Identification, TrimText) {
    EXPECT_EQ(TrimText(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(TrimText(" \t\r\n"), "");
    EXPECT_EQ(TrimText("\va\f"), "\va\f");
}

TEST(LuminaireTypeKey, Normalisation) {
    const char sep = '\x1F';
    EXPECT_EQ(LuminaireTypeKey("", "", "", ""), std::string(2, sep));
    EXPECT_EQ(LuminaireTypeKey(" ABC-123 ", "D", "L", "f"), LuminaireTypeKey("abc-123", "D", "L", "g"));
    EXPECT_EQ(LuminaireTypeKey("ABC 123", "", "", ""), LuminaireTypeKey("ABC  123", "", "", ""));
    EXPECT_NE(LuminaireTypeKey("ABC123", "", "", ""), LuminaireTypeKey("ABC 123", "", "", ""));
    EXPECT_EQ(LuminaireTypeKey("", "Spot\t\r\n 20", "", ""), LuminaireTypeKey("", "spot 20", "", ""));
    // Only ASCII letters change case: the accented letter differs.
    EXPECT_NE(LuminaireTypeKey("", "LUMIN\xC3\x81RIA", "", ""), LuminaireTypeKey("", "lumin\xC3\xA1ria", "", ""));
    EXPECT_EQ(LuminaireTypeKey("", "LUMIN\xC3\x81RIA", "", ""), LuminaireTypeKey("", "lumin\xC3\x81ria", "", ""));
    // The IES file name stands in only when code and description are both empty.
    EXPECT_EQ(LuminaireTypeKey("", " ", "LED", "Spot.IES"), std::string("") + sep + "spot.ies" + sep + "led");
    EXPECT_EQ(LuminaireTypeKey("", "", "", "Spot.IES"), LuminaireTypeKey("", "", "", "spot.ies"));
    EXPECT_EQ(LuminaireTypeKey("C1", "", "", "Spot.IES"), std::string("c1") + sep + sep);
    EXPECT_EQ(NormalizeKeyText("\v A\fB "), "\v a\fb");
    EXPECT_EQ(NormalizeKeyText("  \t "), "");
    EXPECT_EQ(NormalizeKeyText("a\x1F"
                               "b"),
              "a\x1F"
              "b");
}

// A Latin-1 byte in a real file's keyword is kept as it is, and only ASCII letters of it change in the type key.
TEST(Identification, RealFileKeepsItsBytes) {
    IesPhotometry p;
    ASSERT_TRUE(ReadIesText(Kandelor::Photometry::Testing::ReadWholeFile(
                                Kandelor::Photometry::Testing::ExternalIesFolder() / "cu-4.ies"),
                            p)
                    .ok);
    LuminaireIdentification id = IdentificationFromKeywords(p);
    EXPECT_EQ(id.catalogCode, "\xA0"
                              "BAYLED78W+GDBAYLED78FP (with standoffs installed)");
    EXPECT_EQ(id.manufacturer, "RAB LIGHTING, INC.");
    EXPECT_EQ(id.lamp, "THREE WHITE MULTI-CHIP LIGHT EMITTING DIODES (LEDS), TILTED\n"
                       "30-DEGREES FROM VERTICAL BASE-UP POSITION.");
    EXPECT_EQ(id.colourRendering, 0.0);
    std::string key = LuminaireTypeKey(id.catalogCode, id.description, id.lamp, "cu-4.ies");
    EXPECT_TRUE(key.starts_with("\xA0"
                                "bayled78w+gdbayled78fp (with standoffs installed)\x1F"
                                "cast 2-piece white painted finnded metal housing, 3 flat metal heat sinks"));
    EXPECT_TRUE(key.ends_with("\x1Fthree white multi-chip light emitting diodes (leds), tilted 30-degrees from "
                              "vertical base-up position."));
}
