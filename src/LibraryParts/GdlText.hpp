#pragma once

#include <string>
#include <string_view>

namespace Kandelor::Archicad {

// Six decimals with a decimal point whatever the locale; "-0.000000" becomes "0.000000".
std::string FormatGdlNumber(double value);
// A text safe inside one GDL line: line ends and other control characters are removed, so a name or header can
// neither end its comment nor run as script.
std::string GdlLineText(std::string_view text);
// Also without double quotes, for a name written between quotes.
std::string GdlQuotedName(std::string_view text);

} // namespace Kandelor::Archicad
