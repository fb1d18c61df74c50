/*
 * Turns surface render colours or orientation defaults into reflectance rows, reads and writes the
 * text table of stored corrections, and builds Radiance materials from the rows. A row starts from
 * its estimate; ApplyReflectanceTable then overrides the rows found in the table and marks them
 * stored. StoreCorrections writes back the rows corrected now and erases entries for rows returned
 * to their estimate. SceneMaterials reads only each row's used values and colour. The table text
 * has a header line carrying a version digit, then one line per key with tab-separated numbers.
 */
#include "Simulation/SurfaceReflectance.hpp"

#include "Simulation/EngineSettings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Kandelor::Simulation {

namespace {

constexpr double kMinReflectance = 0.02;
constexpr double kMaxReflectance = 0.9;
constexpr double kMinTransmittance = 0.05;
constexpr double kMaxTransmittance = 0.95;
constexpr double kMaxGlassReflectance = 0.6;
constexpr double kGlassFromTransparency = 0.2;
constexpr double kDefaultGlassReflectance = 0.08;
constexpr char kHeader[] = "KandelorReflectances ";

// The colour's hue scaled to the luminance v; grey v when the colour is black.
void Tint(const SurfaceColour& colour, double v, double cap, Material& material) {
    // Each channel is scaled by v over the colour's luminance, so the result has luminance v until
    // the cap bites. For example, linear (0.5, 0.25, 0.25) has luminance about 0.303; at v = 0.6
    // red becomes about 0.99 and is capped at 0.95.
    const double r = DecodeSrgb(colour.red), g = DecodeSrgb(colour.green), b = DecodeSrgb(colour.blue);
    const double luminance = Luminance709(r, g, b);
    if (luminance > 1e-6) {
        material.r = std::min(r * v / luminance, cap);
        material.g = std::min(g * v / luminance, cap);
        material.b = std::min(b * v / luminance, cap);
    } else {
        material.r = material.g = material.b = v;
    }
}

// A whole finite decimal number; nothing may follow it.
bool ParseValue(std::string_view text, double& value) {
    // from_chars skips no whitespace, so leading spaces and tabs are removed here; trailing
    // characters, including spaces, make the value fail.
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    text.remove_prefix(start);
    if (!text.empty() && text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The version is the number of values on a line. They are taken from the right at the last tabs,
// so everything before them is the key. For example, version 4 reads "wall\t0.5\t-1\t0.08\t0.08"
// as key "wall", reflectance 0.5, not glass.
bool ReadLine(std::string_view line, int version, ReflectanceTable& table) {
    const int count = version;
    std::vector<std::string_view> values;
    size_t end = line.size();
    for (int k = 0; k < count; ++k) {
        const size_t tab = line.rfind('\t', end == 0 ? std::string_view::npos : end - 1);
        if (tab == std::string_view::npos || end == 0)
            return false;
        values.insert(values.begin(), line.substr(tab + 1, end - tab - 1));
        end = tab;
    }
    const std::string_view key = line.substr(0, end);
    if (key.empty())
        return false;
    double numbers[4] = {0, 0, 0, 0};
    for (int k = 0; k < count; ++k)
        if (!ParseValue(values[size_t(k)], numbers[k]))
            return false;
    ReflectanceValues entry;
    entry.reflectance = numbers[0];
    if (count >= 2) {
        // A negative transmittance marks a non-glass surface, which is how WriteReflectanceTable
        // stores one.
        entry.glass = numbers[1] >= 0;
        entry.transmittance = entry.glass ? numbers[1] : 0.0;
    }
    if (count == 3)
        entry.frontReflectance = entry.backReflectance = numbers[2];
    if (count == 4) {
        entry.frontReflectance = numbers[2];
        entry.backReflectance = numbers[3];
    }
    // A repeated key overwrites the earlier line.
    table[std::string(key)] = entry;
    return true;
}

} // namespace

// Inputs are clamped to 0–1 first, so out-of-range channels read as black or full intensity.
double DecodeSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance709(double r, double g, double b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double ReflectanceFromColour(const SurfaceColour& colour) {
    // White (1, 1, 1) has luminance 1 and is clamped to 0.9; black gives 0.02.
    const double y = Luminance709(DecodeSrgb(colour.red), DecodeSrgb(colour.green), DecodeSrgb(colour.blue));
    return std::clamp(y, kMinReflectance, kMaxReflectance);
}

bool IsGlassByTransparency(const SurfaceColour& colour) {
    return colour.transparency >= kGlassFromTransparency;
}

double TransmittanceFromTransparency(const SurfaceColour& colour) {
    return std::clamp(colour.transparency, kMinTransmittance, kMaxTransmittance);
}

// Rows built from a colour set colourKnown and so become estimated; rows built by orientation stay
// false and become orientation defaults.
void UseEstimatedReflectance(SurfaceReflectance& row) {
    row.used = row.estimated;
    row.origin = row.colourKnown ? OriginEstimated : OriginOrientation;
}

SurfaceReflectance SurfaceReflectanceFromColour(const std::string& key, const std::string& name,
                                                const SurfaceColour& colour) {
    SurfaceReflectance row;
    row.key = key;
    row.name = name;
    row.colourKnown = true;
    row.colour = colour;
    row.estimated.reflectance = ReflectanceFromColour(colour);
    row.estimated.glass = IsGlassByTransparency(colour);
    row.estimated.transmittance = row.estimated.glass ? TransmittanceFromTransparency(colour) : 0.0;
    UseEstimatedReflectance(row);
    // initialOrigin keeps where the row started, before any table or user change.
    row.initialOrigin = row.origin;
    return row;
}

SurfaceReflectance SurfaceReflectanceByOrientation(const std::string& key, const std::string& name,
                                                   double reflectance) {
    SurfaceReflectance row;
    row.key = key;
    row.name = name;
    row.estimated.reflectance = reflectance;
    UseEstimatedReflectance(row);
    row.initialOrigin = row.origin;
    return row;
}

bool ReadReflectanceTable(const std::string& text, ReflectanceTable& table) {
    table.clear();
    const size_t firstEnd = text.find('\n');
    const std::string_view header = std::string_view(text).substr(0, firstEnd);
    const std::string_view prefix(kHeader);
    // The header must be the prefix plus exactly one character, and that character must be a digit
    // from 1 to 4.
    if (header.size() != prefix.size() + 1 || header.substr(0, prefix.size()) != prefix)
        return false;
    const char digit = header.back();
    if (digit < '1' || digit > '4')
        return false;
    const int version = digit - '0';
    // Text with only a header is a valid, empty table.
    if (firstEnd == std::string::npos)
        return true;
    size_t start = firstEnd + 1;
    // The <= lets a last line without a newline be read; a trailing newline leaves an empty line,
    // which is skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (!line.empty() && !ReadLine(line, version, table)) {
            // One bad line rejects the whole table, not just that entry.
            table.clear();
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string WriteReflectanceTable(const ReflectanceTable& table) {
    // The writer always uses version 4, with all four values on every line.
    std::string text = std::string(kHeader) + "4\n";
    for (const auto& [key, entry] : table) {
        // A key holding a tab or line break could not be read back as one key, so it is not
        // written.
        if (key.find_first_of("\t\r\n") != std::string::npos)
            continue;
        text += key;
        text += '\t' + ShortestNumberText(entry.reflectance);
        text += '\t' + ShortestNumberText(entry.glass ? entry.transmittance : -1.0);
        text += '\t' + ShortestNumberText(entry.frontReflectance);
        text += '\t' + ShortestNumberText(entry.backReflectance);
        text += '\n';
    }
    return text;
}

void ApplyReflectanceTable(std::vector<SurfaceReflectance>& rows, const ReflectanceTable& table) {
    for (SurfaceReflectance& row : rows) {
        const auto it = table.find(row.key);
        if (it == table.end())
            continue;
        const ReflectanceValues& e = it->second;
        // Stored values are clamped on use, so an edited table cannot push a surface outside the
        // estimate ranges.
        row.used.reflectance = std::clamp(e.reflectance, kMinReflectance, kMaxReflectance);
        row.used.glass = e.glass;
        row.used.transmittance = e.glass ? std::clamp(e.transmittance, kMinTransmittance, kMaxTransmittance) : 0.0;
        row.used.frontReflectance = std::clamp(e.frontReflectance, 0.0, kMaxGlassReflectance);
        row.used.backReflectance = std::clamp(e.backReflectance, 0.0, kMaxGlassReflectance);
        // Setting initialOrigin too makes the stored value the row's new starting point.
        row.origin = row.initialOrigin = OriginStored;
    }
}

void StoreCorrections(const std::vector<SurfaceReflectance>& rows, ReflectanceTable& table) {
    for (const SurfaceReflectance& row : rows) {
        // Stored rows not changed now leave their entry untouched; rows returned to an estimate
        // drop theirs, so the table holds only deliberate values.
        if (row.origin == OriginCorrectedNow)
            table[row.key] = row.used;
        else if (row.origin == OriginEstimated || row.origin == OriginOrientation)
            table.erase(row.key);
    }
}

double GlassTransmissivity(double transmittance) {
    // The lower clamp keeps the division by t finite. For example, t = 0.88 gives a transmissivity
    // of about 0.96.
    const double t = std::clamp(transmittance, 1e-6, 1.0);
    // Above a normal transmittance of about 0.918 no pane of index 1.52 exists: the formula then gives more than 1,
    // and Radiance glass of such a transmissivity sends rays near grazing incidence out many times brighter than
    // they came in, so the reflected light runs away. The lossless pane is the limit.
    return std::min((std::sqrt(0.8402528435 + 0.0072522239 * t * t) - 0.9166530661) / 0.0036261119 / t, 1.0);
}

std::vector<Material> SceneMaterials(const std::vector<SurfaceReflectance>& rows, bool colouredReflection) {
    std::vector<Material> materials;
    materials.reserve(rows.size());
    for (const SurfaceReflectance& row : rows) {
        Material material;
        material.name = row.name;
        material.r = material.g = material.b = 0.5;
        material.frontReflectance = material.backReflectance = -1.0;
        // Tinting needs both the option and a known render colour; orientation rows are always
        // grey.
        const bool tinted = colouredReflection && row.colourKnown;
        if (!row.used.glass) {
            if (tinted)
                Tint(row.colour, row.used.reflectance, 0.95, material);
            else
                material.r = material.g = material.b = row.used.reflectance;
        } else {
            // Each pane reaches the scene with two faces, so each face passes the square root.
            const double s = std::sqrt(std::clamp(row.used.transmittance, kMinTransmittance, kMaxTransmittance));
            // For example, a transmittance of 0.81 gives 0.9 per face. Tinted glass may reach 1.0
            // per channel, while opaque tint stops at 0.95.
            if (tinted)
                Tint(row.colour, s, 1.0, material);
            else
                material.r = material.g = material.b = s;
            material.glass = true;
            // Glass whose face reflectances stay within 0.005 of the 0.08 default keeps front and
            // back at -1 and converts its channels to transmissivity; other glass keeps its
            // per-face channels and gets its own face reflectances.
            if (std::abs(row.used.frontReflectance - kDefaultGlassReflectance) < 0.005 &&
                std::abs(row.used.backReflectance - kDefaultGlassReflectance) < 0.005) {
                material.r = GlassTransmissivity(material.r);
                material.g = GlassTransmissivity(material.g);
                material.b = GlassTransmissivity(material.b);
            } else {
                material.frontReflectance = std::clamp(row.used.frontReflectance, 0.0, kMaxGlassReflectance);
                material.backReflectance = std::clamp(row.used.backReflectance, 0.0, kMaxGlassReflectance);
            }
        }
        materials.push_back(std::move(material));
    }
    return materials;
}

} // namespace Kandelor::Simulation
