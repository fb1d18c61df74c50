#include "AddOn/TextFormat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace Kandelor::Commands {

std::string FormatFixed(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 17);
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Whole digits of the largest double (309) plus sign, point and decimals; the text is never cut, since a cut
    // number would read as another value.
    std::vector<char> buffer(330);
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatFixedComma(double value, int decimals) {
    return WithDecimalComma(FormatFixed(value, decimals));
}

std::string WithDecimalComma(std::string number) {
    std::replace(number.begin(), number.end(), '.', ',');
    return number;
}

std::string Utf8FromUniString(const GS::UniString& text) {
    return text.ToCStr(GS::CC_UTF8);
}

} // namespace Kandelor::Commands
