#pragma once
// One code point as UTF-8 and the well-formedness check: shared by the text conversions, the JSON reader and
// writers that must never store what the reader refuses.

#include <string>
#include <string_view>

namespace GS {

// `codePoint` must be a scalar value (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

// Bytes of the well-formed UTF-8 sequence starting at `pos` (shortest form, a scalar value); 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);
bool IsValidUtf8(std::string_view text);

} // namespace GS
