#include "Analysis/IlluminanceLevels.hpp"

#include "AddOn/TextFormat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace Kandelor::Simulation {

namespace {

// Standard string-to-double conversion with '.' as decimal point, independent of the process locale.
bool ConvertToken(const std::string& token, double& value) {
    std::istringstream in(token);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    if (in.fail()) {
        return false;
    }
    if (in.peek() != std::char_traits<char>::eof()) {
        return false;
    }
    value = v;
    return true;
}

// Locale-independent "%.0f" / "%g": the C library honours LC_NUMERIC, so the decimal point is normalised afterwards.
std::string PrintNumber(double value, bool whole) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (whole) {
        out.setf(std::ios::fixed);
        out.precision(0);
    } else {
        out.precision(6);
    }
    out << value;
    return out.str();
}

} // namespace

const std::array<const char*, 3>& PaletteSchemeNames() {
    static const std::array<const char*, 3> names{"Espectro (azul a vermelho)", "Calor (violeta a amarelo)",
                                                  "Tons de cinza"};
    return names;
}

const std::vector<double>& DefaultIlluminanceLevels() {
    static const std::vector<double> levels{50, 100, 150, 200, 300, 500, 750, 1000};
    return levels;
}

bool ParseIlluminanceLevels(const std::string& text, std::vector<double>& levels, std::string& error) {
    levels.clear();
    const bool semicolonMode = text.find(';') != std::string::npos;
    std::string token;
    bool failed = false;

    auto flush = [&]() {
        if (token.empty()) {
            return true;
        }
        std::string copy = token;
        if (semicolonMode) {
            std::replace(copy.begin(), copy.end(), ',', '.');
        }
        double value = 0.0;
        if (!ConvertToken(copy, value) || !(value > 0.0) || !std::isfinite(value)) {
            error = "\"" + token + "\" nao e um nivel valido (use numeros positivos, em lux)";
            return false;
        }
        levels.push_back(value);
        token.clear();
        return true;
    };

    for (char c : text) {
        const bool separator = c == ';' || c == ' ' || c == '\t' || (!semicolonMode && c == ',');
        if (separator) {
            if (!flush()) {
                failed = true;
                break;
            }
        } else {
            token.push_back(c);
        }
    }
    if (failed || !flush()) {
        return false;
    }

    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    if (levels.empty()) {
        error = "nenhum nivel informado";
        return false;
    }
    return true;
}

std::string FormatIlluminanceLevels(const std::vector<double>& levels) {
    std::string text;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        if (k > 0) {
            text += "; ";
        }
        text += Commands::WithDecimalComma(PrintNumber(levels[k], levels[k] == std::floor(levels[k])));
    }
    return text;
}

const std::vector<RgbColour>& PaletteStops(int scheme) {
    static const std::vector<RgbColour> spectrum{{0.12, 0.10, 0.50}, {0.15, 0.40, 0.95}, {0.10, 0.80, 0.90},
                                                 {0.30, 0.78, 0.30}, {0.98, 0.90, 0.20}, {0.98, 0.55, 0.10},
                                                 {0.85, 0.10, 0.10}};
    static const std::vector<RgbColour> heat{{0.20, 0.05, 0.35}, {0.55, 0.05, 0.45}, {0.85, 0.20, 0.20},
                                             {0.98, 0.55, 0.10}, {1.00, 0.85, 0.30}, {1.00, 0.98, 0.80}};
    static const std::vector<RgbColour> grey{{0.30, 0.30, 0.30}, {0.95, 0.95, 0.95}};
    if (scheme == 1) {
        return heat;
    }
    if (scheme == 2) {
        return grey;
    }
    return spectrum;
}

RgbColour PaletteColour(int scheme, int index, int count) {
    const std::vector<RgbColour>& stops = PaletteStops(scheme);
    double t = 0.0;
    if (count >= 2) {
        t = std::clamp(static_cast<double>(index) / static_cast<double>(count - 1), 0.0, 1.0);
    }
    const int m = static_cast<int>(stops.size());
    const double x = (m - 1) * t;
    const int k = std::min(m - 2, static_cast<int>(std::floor(x)));
    const double f = x - k;
    const RgbColour& a = stops[static_cast<std::size_t>(k)];
    const RgbColour& b = stops[static_cast<std::size_t>(k + 1)];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

} // namespace Kandelor::Simulation
