#pragma once

// Locale-independent reading of the number at the start of a text, as the C library's strtod reads it.

#include <cstddef>
#include <string_view>

namespace Kandelor::Photometry {

// Reads the longest number at the start of the text (leading white space skipped; sign, decimal or 0x hexadecimal
// form, inf, infinity, nan). Returns false when no character forms a number. Values too large become infinities,
// values too small zeros of the right sign.
bool ParseNumberPrefix(std::string_view text, double& value, std::size_t& used);

// Reads a whole text written as numbers are in IES files: an optional sign, digits with an optional decimal point
// ("1.5", "3.", ".5") and an optional exponent ("1e5", "1.5E+05"). False for anything else (hexadecimal forms, inf,
// nan, white space) and for a value beyond the range of double; a value too small to hold reads as zero.
bool ParseDecimalNumber(std::string_view text, double& value);

} // namespace Kandelor::Photometry
