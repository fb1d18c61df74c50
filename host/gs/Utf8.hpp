#pragma once
// One code point as UTF-8: shared by the text conversions and the JSON reader's \u escapes.

#include <string>

namespace GS {

// `codePoint` must be a scalar value (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace GS
