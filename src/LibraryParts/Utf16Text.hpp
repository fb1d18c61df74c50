#pragma once

// UTF-8 inside the add-on, UTF-16 in the host's records: the conversions at that seam.

#include <string>
#include <string_view>

namespace Kandelor::Archicad {

// Malformed sequences become U+FFFD, so no input can make the conversion fail.
std::u16string Utf8ToUtf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The longest prefix of at most `maxBytes` bytes that ends on a character boundary.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);
// How many units of `text` fit in `maxUnits` without splitting a surrogate pair.
std::size_t Utf16CutLength(std::u16string_view text, std::size_t maxUnits);

} // namespace Kandelor::Archicad
