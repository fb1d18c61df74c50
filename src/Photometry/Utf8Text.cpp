#include "Photometry/Utf8Text.hpp"

#include <cstdint>

namespace Kandelor::Photometry {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Only the lead byte and the number of continuation bytes decide; overlong forms and surrogates pass.
bool IsValidUtf8(const std::string& text) {
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t follow = 0;
        if (lead < 0x80)
            follow = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            follow = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            follow = 2;
        else if (lead >= 0xF0 && lead <= 0xF4)
            follow = 3;
        else
            return false;
        if (size - i - 1 < follow)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
                return false;
        i += follow + 1;
    }
    return true;
}

void AppendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 0x80..0x9F as the WHATWG Encoding Standard maps them; the five unassigned bytes map to the
// code points of the same number.
constexpr std::uint16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the prefix of text[from..] that TruncateUtf8 keeps.
size_t TruncatedLength(const std::string& text, size_t from, size_t maxBytes) {
    const size_t rest = text.size() - from;
    if (rest <= maxBytes)
        return rest;
    size_t cut = maxBytes;
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[from + cut])))
        --cut;
    return cut;
}

} // namespace

std::string TruncateUtf8(const std::string& text, std::size_t maxBytes) {
    return text.substr(0, TruncatedLength(text, 0, maxBytes));
}

std::vector<std::string> SplitUtf8Chunks(const std::string& text, std::size_t maxBytes) {
    if (text.empty())
        return {std::string()};
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = TruncatedLength(text, at, maxBytes);
        if (length == 0)
            break;
        pieces.push_back(text.substr(at, length));
        at += length;
    }
    return pieces;
}

std::string ToValidUtf8(const std::string& text) {
    if (IsValidUtf8(text))
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xA1 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xE3) {
            AppendCodePoint(out, 0x00B0);
            ++i;
        } else if (byte >= 0x80 && byte <= 0x9F) {
            AppendCodePoint(out, Windows1252High[byte - 0x80]);
        } else {
            AppendCodePoint(out, byte);
        }
    }
    return out;
}

} // namespace Kandelor::Photometry
