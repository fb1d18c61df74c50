#include "LibraryParts/Utf16Text.hpp"

#include "Photometry/Utf8Text.hpp"
#include "api/GSUniString.hpp"

namespace Kandelor::Archicad {

// The host's own conversions, so that texts cross the seam exactly as the host converts them.
std::u16string Utf8ToUtf16(std::string_view text) {
    return GS::UniString(text, GS::CC_UTF8).ToUStr();
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return GS::UniString(std::u16string(text)).ToCStr(GS::CC_UTF8);
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    return Photometry::TruncateUtf8(text, maxBytes);
}

std::size_t Utf16CutLength(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits)
        return text.size();
    std::size_t end = maxUnits;
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end; // a high surrogate whose partner does not fit
    return end;
}

} // namespace Kandelor::Archicad
