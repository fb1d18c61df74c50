#include "Photometry/IesPhotometry.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace Kandelor::Photometry {

namespace {

const char* const kLineEnd = "\r\n";

std::string NotANumberText(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFull;
    const std::uint64_t quietBit = 0x0008000000000000ull;
    bool negative = (bits >> 63) != 0;
    if ((mantissa & quietBit) == 0)
        return negative ? "-nan(snan)" : "nan(snan)";
    if (negative)
        return mantissa == quietBit ? "-nan(ind)" : "-nan";
    return "nan";
}

void AppendInteger(std::string& out, long long value) {
    out += std::to_string(value);
}

// Texts written on a header line of their own must not end that line: a break inside would let a name, an other
// line or a TILT file name start a new header line (or the data) when read back.
void AppendOnOneLine(std::string& out, std::string_view text) {
    for (char ch : text)
        out += ch == '\r' || ch == '\n' ? ' ' : ch;
}

} // namespace

std::string FormatNumber(double value) {
    if (std::isnan(value))
        return NotANumberText(value);
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return sign + "inf";
    if (value == 0.0)
        return sign + "0";

    // Shortest round-trip digits from the scientific form d.ddde±x.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (char ch : sci.substr(0, ePos))
        if (ch != '.')
            digits += ch;
    int exponent10 = 0;
    std::string_view exponentText = sci.substr(ePos + 1);
    if (!exponentText.empty() && exponentText[0] == '+')
        exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent10);

    const int n = static_cast<int>(digits.size());
    const int e = exponent10 - (n - 1); // value = digits x 10^e
    bool fixed = n == 1 ? (e >= -3 && e <= 4) : (e >= -(n + 3) && e <= 5);
    std::string text = sign;
    if (fixed) {
        if (e >= 0) {
            text += digits;
            text.append(static_cast<std::size_t>(e), '0');
        } else if (n + e > 0) {
            text += digits.substr(0, static_cast<std::size_t>(n + e));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(n + e));
        } else {
            text += "0.";
            text.append(static_cast<std::size_t>(-(n + e)), '0');
            text += digits;
        }
        return text;
    }
    text += digits[0];
    if (n > 1) {
        text += '.';
        text += digits.substr(1);
    }
    text += 'e';
    text += exponent10 < 0 ? '-' : '+';
    int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    if (magnitude < 10)
        text += '0';
    text += std::to_string(magnitude);
    return text;
}

void WriteNumberList(std::string& out, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += FormatNumber(values[i]);
        bool lineEnds = (i + 1) % 10 == 0 || i + 1 == values.size();
        out += lineEnds ? kLineEnd : " ";
    }
}

std::string WriteIesText(const IesPhotometry& photometry) {
    std::string out;
    out += "IESNA:LM-63-2002";
    out += kLineEnd;

    for (const IesKeyword& keyword : photometry.keywords) {
        // A value is cut at every break the reader knows (a carriage return too, not only a line feed), so each
        // piece goes behind its own prefix and no text of a value can become a header line of its own.
        std::vector<std::string_view> lines = SplitIesLines(keyword.value);
        out += '[';
        AppendOnOneLine(out, keyword.name);
        out += ']';
        if (lines.empty()) {
            out += kLineEnd;
            continue;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += i == 0 ? " " : "[MORE] ";
            out += lines[i];
            out += kLineEnd;
        }
    }
    for (const std::string& line : photometry.otherLines) {
        out += "[OTHER] ";
        AppendOnOneLine(out, line);
        out += kLineEnd;
    }

    switch (photometry.tiltMode) {
    case 0:
        out += "TILT=NONE";
        out += kLineEnd;
        break;
    case 1:
        out += "TILT=INCLUDE";
        out += kLineEnd;
        AppendInteger(out, photometry.tiltGeometry);
        out += kLineEnd;
        AppendInteger(out, static_cast<long long>(photometry.tiltAngles.size()));
        out += kLineEnd;
        WriteNumberList(out, photometry.tiltAngles);
        WriteNumberList(out, photometry.tiltFactors);
        break;
    case 2:
        out += "TILT=";
        AppendOnOneLine(out, photometry.tiltFile);
        out += kLineEnd;
        break;
    default:
        break;
    }

    AppendInteger(out, photometry.numberOfLamps);
    out += ' ' + FormatNumber(photometry.lumensPerLamp);
    out += ' ' + FormatNumber(photometry.candelaMultiplier);
    out += ' ';
    AppendInteger(out, static_cast<long long>(photometry.verticalAngles.size()));
    out += ' ';
    AppendInteger(out, static_cast<long long>(photometry.horizontalAngles.size()));
    out += ' ';
    AppendInteger(out, photometry.photometricType);
    out += ' ';
    AppendInteger(out, photometry.unitsType);
    out += ' ' + FormatNumber(photometry.width);
    out += ' ' + FormatNumber(photometry.length);
    out += ' ' + FormatNumber(photometry.height);
    out += kLineEnd;
    out += FormatNumber(photometry.ballastFactor);
    out += ' ' + FormatNumber(photometry.futureUse);
    out += ' ' + FormatNumber(photometry.inputWatts);
    out += kLineEnd;

    WriteNumberList(out, photometry.verticalAngles);
    WriteNumberList(out, photometry.horizontalAngles);
    for (const auto& row : photometry.candela)
        WriteNumberList(out, row);
    return out;
}

} // namespace Kandelor::Photometry
