#pragma once
// GS::UniString: the host's text, UTF-16 inside. Byte texts are converted by character code: CC_UTF8 (99) and
// CC_Default (0, the host's default 8-bit code, which is UTF-8 on this platform).

#include <string>
#include <string_view>

namespace GS {

enum GSCharCode : int { CC_Default = 0, CC_UTF8 = 99 };

using UniChar = char16_t;

class UniString {
public:
    UniString() = default;
    UniString(const char* text, GSCharCode code = CC_Default);
    UniString(std::string_view text, GSCharCode code);
    UniString(const char16_t* text);
    UniString(std::u16string text) : units(std::move(text)) {}

    // The whole text as bytes of the given character code.
    std::string ToCStr(GSCharCode code = CC_Default) const;
    const std::u16string& ToUStr() const { return units; }

    std::size_t GetLength() const { return units.size(); }
    bool IsEmpty() const { return units.empty(); }
    UniChar operator[](std::size_t index) const { return units[index]; }

    UniString& operator+=(const UniString& other) {
        units += other.units;
        return *this;
    }
    friend UniString operator+(UniString a, const UniString& b) { return a += b; }
    friend bool operator==(const UniString& a, const UniString& b) = default;
    friend auto operator<=>(const UniString& a, const UniString& b) = default;

private:
    std::u16string units;
};

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD per bad sequence; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace GS
