#include "LibraryParts/GdlText.hpp"

#include <charconv>

namespace Kandelor::Archicad {

std::string FormatGdlNumber(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, result.ptr);
    return text == "-0.000000" ? "0.000000" : text;
}

std::string GdlLineText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            continue;
        out.push_back(c);
    }
    return out;
}

std::string GdlQuotedName(std::string_view text) {
    std::string out = GdlLineText(text);
    for (char& c : out)
        if (c == '"')
            c = '\'';
    return out;
}

} // namespace Kandelor::Archicad
