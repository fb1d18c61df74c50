#include "Photometry/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Kandelor::Photometry {

namespace {

bool IsCSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(char ch, bool hex) {
    if (ch >= '0' && ch <= '9')
        return true;
    return hex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'));
}

// from_chars leaves the value alone when the number is out of range; tell an underflow (a zero) from an overflow
// by the power of the leading significant digit.
bool IsUnderflow(std::string_view digits, bool hex) {
    long long lead = 0;
    bool seenPoint = false;
    bool found = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        char ch = digits[i];
        if (ch == '.') {
            seenPoint = true;
            continue;
        }
        if (!IsDigit(ch, hex))
            break;
        if (!found && ch != '0')
            found = true;
        if (!seenPoint)
            integerDigits += found ? 1 : 0;
        else if (!found)
            ++leadingFractionZeros;
    }
    long long exponent = 0;
    if (i < digits.size() && (hex ? (digits[i] == 'p' || digits[i] == 'P') : (digits[i] == 'e' || digits[i] == 'E'))) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < digits.size() && (digits[j] == '+' || digits[j] == '-'))
            negative = digits[j++] == '-';
        for (; j < digits.size() && IsDigit(digits[j], false); ++j)
            if (exponent < 1000000000)
                exponent = exponent * 10 + (digits[j] - '0');
        exponent = negative ? -exponent : exponent;
    }
    lead = integerDigits > 0 ? integerDigits : -leadingFractionZeros;
    return lead + (hex ? exponent / 4 : exponent) <= 0;
}

} // namespace

bool ParseNumberPrefix(std::string_view text, double& value, std::size_t& used) {
    used = 0;
    std::size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    std::string_view rest = text.substr(pos);
    if (rest.empty() || rest[0] == '+' || rest[0] == '-')
        return false;

    bool hex = false;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        std::string_view body = rest.substr(2);
        bool hasDigits =
            !body.empty() && (IsDigit(body[0], true) || (body[0] == '.' && body.size() > 1 && IsDigit(body[1], true)));
        if (hasDigits) {
            hex = true;
            rest = body;
            pos += 2;
        }
    }
    double parsed = 0.0;
    auto result = std::from_chars(rest.data(), rest.data() + rest.size(), parsed,
                                  hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        parsed = IsUnderflow(rest.substr(0, static_cast<std::size_t>(result.ptr - rest.data())), hex)
                     ? 0.0
                     : std::numeric_limits<double>::infinity();
    value = negative ? -parsed : parsed;
    used = pos + static_cast<std::size_t>(result.ptr - rest.data());
    return true;
}

bool ParseDecimalNumber(std::string_view text, double& value) {
    std::size_t i = 0;
    const auto digits = [&]() {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i], false))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    if (i != text.size())
        return false;
    std::size_t used = 0;
    return ParseNumberPrefix(text, value, used) && used == text.size() && std::isfinite(value);
}

} // namespace Kandelor::Photometry
