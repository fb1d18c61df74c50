#include "Photometry/Utf8Text.hpp"

#include <gtest/gtest.h>

namespace Kandelor::Photometry {
namespace {

TEST(Utf8Text, Truncate) {
    struct Case {
        std::string text;
        size_t n;
        std::string expected;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"aç", 2, "a"}, // the cut would fall inside ç
        {"aç", 3, "aç"},
        {"€€", 4, "€"},          // three-byte characters
        {"\x80\x80\x80", 2, ""}, // continuation bytes only: back to 0
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateUtf8(c.text, c.n), c.expected) << c.text << " at " << c.n;

    const std::string text = std::string(254, 'x') + "ç" + "y";
    EXPECT_EQ(TruncateUtf8(text, 255).size(), 254u);
}

TEST(Utf8Text, Chunks) {
    EXPECT_EQ(SplitUtf8Chunks("", 5), std::vector<std::string>{""});
    EXPECT_EQ(SplitUtf8Chunks("abcdefg", 3), (std::vector<std::string>{"abc", "def", "g"}));
    EXPECT_EQ(SplitUtf8Chunks("aççç", 3), (std::vector<std::string>{"aç", "ç", "ç"}));
    // A piece that cannot hold one character ends the split.
    EXPECT_EQ(SplitUtf8Chunks("a€b", 2), std::vector<std::string>{"a"});
    EXPECT_EQ(SplitUtf8Chunks("abc", 0), std::vector<std::string>{});
}

TEST(Utf8Text, ToValidUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"valid stays", "Lâmpada", "Lâmpada"},
        {"ascii", "LED 4000K", "LED 4000K"},
        {"Windows-1252 letter", "L\xE2mpada", "Lâmpada"},
        {"euro", "\x80", "€"},
        {"unassigned 0x81 keeps its number", "\x81", "\xC2\x81"},
        {"curly quotes", "\x93x\x94", "“x”"},
        {"GB2312 degree", "90\xA1\xE3", "90°"},
        {"lone C0", "\xC0", "À"},
        {"truncated sequence", "a\xC3", "aÃ"},
        {"F5 lead", "\xF5\x80\x80\x80", "õ€€€"},
        {"overlong passes", "\xC2\x80", "\xC2\x80"},
        {"mixed valid and invalid", "ç\xE7", "Ã§ç"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToValidUtf8(c.text), c.expected) << c.name;
}

} // namespace
} // namespace Kandelor::Photometry
