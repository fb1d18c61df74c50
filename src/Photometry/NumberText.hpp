#pragma once

// Locale-independent reading of the number at the start of a text, as the C library's strtod reads it.

#include <cstddef>
#include <string_view>

namespace Kandelor::Photometry {

// Reads the longest number at the start of the text (leading white space skipped; sign, decimal or 0x hexadecimal
// form, inf, infinity, nan). Returns false when no character forms a number. Values too large become infinities,
// values too small zeros of the right sign.
bool ParseNumberPrefix(std::string_view text, double& value, std::size_t& used);

} // namespace Kandelor::Photometry
