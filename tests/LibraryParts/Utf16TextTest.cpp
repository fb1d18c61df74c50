#include "LibraryParts/Utf16Text.hpp"

#include <gtest/gtest.h>

namespace Kandelor::Archicad {
namespace {

TEST(Utf16Text, RoundTripsEveryPlane) {
    const std::string text = "Iluminação 💡 Ω";
    EXPECT_EQ(Utf8ToUtf16(text), u"Iluminação 💡 Ω");
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

TEST(Utf16Text, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");     // overlong '/'
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD"); // encoded surrogate
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Utf16Text, CutsOnCharacterBoundaries) {
    EXPECT_EQ(CutUtf8("aç", 2), "a");
    EXPECT_EQ(CutUtf8("aç", 3), "aç");
    EXPECT_EQ(CutUtf8("abc", 0), "");
}

} // namespace
} // namespace Kandelor::Archicad
