#include "api/GSTypes.hpp"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(UniString, ConvertsUtf8BothWaysForBothCharacterCodes) {
    const Utf8Case cases[] = {
        {"ascii", "Solvane 100%", u"Solvane 100%"},
        {"accents", "Iluminação média", u"Iluminação média"},
        {"symbols", "✓ ✗ ⚠", u"✓ ✗ ⚠"},
        {"outside BMP", "\xF0\x9F\x92\xA1", u"\U0001F4A1"},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        for (GS::GSCharCode code : {GS::CC_UTF8, GS::CC_Default}) {
            GS::UniString text(c.utf8, code);
            EXPECT_EQ(text.ToUStr(), c.utf16) << c.name;
            EXPECT_EQ(text.ToCStr(code), c.utf8) << c.name;
        }
    }
    EXPECT_EQ(GS::UniString("Iluminação").GetLength(), 10u);
}

TEST(UniString, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(GS::Utf8ToUtf16("a\xFF"
                              "b"),
              u"a\uFFFDb");
    EXPECT_EQ(GS::Utf8ToUtf16("\xC3"), u"\uFFFD");         // cut sequence
    EXPECT_EQ(GS::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");     // overlong '/'
    EXPECT_EQ(GS::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD"); // encoded surrogate
    EXPECT_EQ(GS::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Guid, TextFormIsUpperCaseWithoutBracesAndParsesBack) {
    auto guid = GS::ParseGuid("3e9a6c21-5b7d-4f08-8c3e-91d2a4b6f158");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->Data1, 0x3E9A6C21u);
    EXPECT_EQ(guid->Data2, 0x5B7D);
    EXPECT_EQ(guid->Data3, 0x4F08);
    EXPECT_EQ(guid->Data4[0], 0x8C);
    EXPECT_EQ(guid->Data4[7], 0x58);
    EXPECT_EQ(guid->ToString(), "3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F158");
    EXPECT_EQ(guid->ToUniString().ToCStr(GS::CC_UTF8), "3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F158");
    EXPECT_EQ(GS::ParseGuid("{3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F158}"), guid);
}

TEST(Guid, RefusesMalformedText) {
    for (const char* bad : {"", "3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F15", "3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F1588",
                            "3E9A6C215B7D-4F08-8C3E-91D2A4B6F158-", "3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F15G",
                            "{3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F158", " 3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F15"}) {
        EXPECT_FALSE(GS::ParseGuid(bad)) << bad;
        GS::Guid g;
        EXPECT_FALSE(g.ConvertFromString(bad)) << bad;
        EXPECT_TRUE(g.IsNull());
    }
}

} // namespace
