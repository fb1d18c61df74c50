#include "Simulation/RadianceOutput.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace Kandelor::Radiance {

bool ReadNumber(std::string_view& rest, double& value) {
    std::size_t start = 0;
    while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t' || rest[start] == '\r' ||
                                   rest[start] == '\v' || rest[start] == '\f'))
        ++start;
    const char* first = rest.data() + start;
    const char* last = rest.data() + rest.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // "nan" and "inf" are no irradiance: they count as text, so a broken point fails the reading instead of
    // reaching the statistics.
    if (ec != std::errc() || !std::isfinite(value))
        return false;
    rest.remove_prefix(static_cast<std::size_t>(ptr - rest.data()));
    return true;
}

double IlluminanceFromRgb(double r, double g, double b) {
    // Radiance's luminous efficacy of its white (179 lm/W) and the weights of its RGB primaries.
    return 179.0 * (0.265 * r + 0.67 * g + 0.065 * b);
}

bool ParseIlluminance(const std::string& text, std::size_t expected, std::vector<double>& lux) {
    lux.clear();
    std::string_view all(text);
    while (!all.empty()) {
        const std::size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        double r = 0.0, g = 0.0, b = 0.0;
        if (!ReadNumber(line, r))
            continue;
        if (!ReadNumber(line, g) || !ReadNumber(line, b))
            return false;
        lux.push_back(IlluminanceFromRgb(r, g, b));
    }
    return lux.size() == expected;
}

} // namespace Kandelor::Radiance
