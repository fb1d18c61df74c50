#pragma once
// Number and text helpers shared by the commands: fixed decimals with a point for report lines, with a comma for
// what is written into the project.

#include "api/GSUniString.hpp"

#include <string>

namespace Kandelor::Commands {

// The value in fixed notation with exactly `decimals` digits after a '.', rounded as "%.*f" rounds, without digit
// grouping and independent of the process locale. A negative value keeps its '-' also when every printed digit is
// zero. Non-finite values read "inf", "-inf" or "nan".
std::string FormatFixed(double value, int decimals);

// FormatFixed with every '.' replaced by ','.
std::string FormatFixedComma(double value, int decimals);

// A number already printed with a decimal point, shown with a decimal comma instead: the one place the comma of
// drawn texts, dialog values and the lines that ask for it is made.
std::string WithDecimalComma(std::string number);

// Said of a surface or plane without calculation points instead of statistics, which would read as 0 lx.
inline constexpr const char* NoPointsText = "sem pontos de calculo";

std::string Utf8FromUniString(const GS::UniString& text);

} // namespace Kandelor::Commands
