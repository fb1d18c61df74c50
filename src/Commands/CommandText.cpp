/*
 * Turns doubles into fixed-point text that ignores the locale, with a decimal point or a comma;
 * converts host UTF-16 strings to UTF-8; and maps luminaire GUID texts to the layers of their host
 * elements. The comma form formats with a point first and then swaps it.
 */
#include "Commands/CommandText.hpp"

#include "Simulation/SimulationRecords.hpp"

#include "api/GSGuid.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Kandelor::Commands {

std::string FormatFixed(double value, int decimals) {
    // Negative counts act as 0 and counts above 20 act as 20.
    decimals = std::clamp(decimals, 0, 20);
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A finite value whose fixed text does not fit the 64-character buffer comes back as an empty
    // string; for example, 1e100 with 0 decimals needs 101 digits.
    if (ec != std::errc())
        return std::isfinite(value) ? std::string() : (std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    return std::string(buffer, end);
}

std::string FormatFixedComma(double value, int decimals) {
    std::string text = FormatFixed(value, decimals);
    // Fixed notation has no exponent and at most one point, so "-1.50" becomes "-1,50".
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string Utf8FromUniString(const GS::UniString& text) {
    return GS::Utf16ToUtf8(text.ToUStr());
}

std::vector<API_AttributeIndex> LuminaireLayers(const std::vector<Simulation::Luminaire>& luminaires) {
    std::vector<API_AttributeIndex> layers;
    for (const Simulation::Luminaire& luminaire : luminaires) {
        std::optional<GS::Guid> guid = GS::ParseGuid(luminaire.guidText);
        // A GUID text that cannot be parsed drops that luminaire without a report.
        if (!guid)
            continue;
        API_Element element{};
        element.header.guid = *guid;
        if (HostGetElement(&element) == NoError)
            layers.push_back(element.header.layer);
    }
    return layers;
}

} // namespace Kandelor::Commands
