#include "Analysis/UgrFormulas.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Kandelor::Simulation {

double GuthPositionIndex(double tau, double sigma) {
    const double linear = (35.2 - 0.31889 * tau - 1.22 * std::exp(-2.0 * tau / 9.0)) / 1000.0 * sigma;
    const double quadratic = (21.0 + 0.26667 * tau - 0.002963 * tau * tau) / 100000.0 * sigma * sigma;
    return std::min(std::exp(linear + quadratic), 16.0);
}

std::string FormatUgr(double ugr) {
    if (ugr < 10.0) {
        return "< 10";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, ugr, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace Kandelor::Simulation
