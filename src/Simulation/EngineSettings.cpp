/*
 * Turns the engine settings into rtrace arguments, a stored text, a one-line summary, warnings and
 * a cost estimate relative to the Design profile. ClampEngineSettings holds every numeric field to
 * its range, both before arguments are built and after a stored text is parsed. DetectProfile
 * names a setting by comparing it with the three presets, so the profile shown follows the values
 * and not the stored number. FormatEngineSettings writes a header line and then eight fields, and
 * ParseEngineSettings reads them back in the same order.
 */
#include "Simulation/EngineSettings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace Kandelor::Simulation {

namespace {

// ParseEngineSettings needs the first line to equal this text exactly; a trailing carriage return
// or space makes it fail.
constexpr char kEngineHeader[] = "KandelorEngine 1";

// Preset values are compared with these absolute tolerances so that a stored text that round-trips exactly, or a
// value typed in the dialog, is still recognised as its profile.
constexpr double kAccuracyTolerance = 1e-9;
constexpr double kLimitWeightTolerance = 1e-12;

// The bounds are doubles, but every int32 converts to double exactly, so the result is always the
// value or a bound; for example, 10000 with bounds 64 and 8192 gives 8192.
std::int32_t ClampInteger(std::int32_t value, double lowest, double highest) {
    double v = static_cast<double>(value);
    if (v < lowest)
        v = lowest;
    if (v > highest)
        v = highest;
    return static_cast<std::int32_t>(v);
}

double ClampReal(double value, double lowest, double highest) {
    if (value < lowest)
        return lowest;
    if (value > highest)
        return highest;
    return value; // NaN passes unchanged
}

// Succeeds only when the whole token is consumed without error: "12x", an empty token or an
// out-of-range number fail. from_chars accepts no leading whitespace or '+'.
template <typename T> bool ParseWhole(const std::string& token, T& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// "nan" and "inf" are not stored values: a NaN would pass the clamp and reach rtrace as its option value.
bool ParseFinite(const std::string& token, double& value) {
    return ParseWhole(token, value) && std::isfinite(value);
}

} // namespace

// Starts from the default-constructed settings and overrides only the fields that differ. Any
// other number, Custom included, returns the defaults unchanged.
EngineSettings ProfilePreset(int profile) {
    EngineSettings s; // Design
    if (profile == QuickStudy) {
        s.profile = QuickStudy;
        s.ambientDivisions = 256;
        s.ambientSupersamples = 64;
        s.ambientResolution = 128;
        s.ambientAccuracy = 0.25;
        s.limitWeight = 0.005;
    } else if (profile == Presentation) {
        s.profile = Presentation;
        s.ambientBounces = 3;
        s.ambientAccuracy = 0.12;
        s.limitWeight = 0.001;
    }
    return s;
}

// The default branch covers Custom and any number outside the known profiles.
const char* ProfileName(int profile) {
    switch (profile) {
    case QuickStudy:
        return "Estudo rápido";
    case Design:
        return "Projeto";
    case Presentation:
        return "Apresentação / final";
    default:
        return "Personalizado";
    }
}

const char* ProfileDescription(int profile) {
    switch (profile) {
    case QuickStudy:
        return "Para testar posições de luminárias e ver tendências. Cerca de 10 vezes mais rápido que o Projeto; os "
               "valores podem variar alguns por cento.";
    case Design:
        return "O uso normal (padrão). Duas reflexões da luz, precisão adequada para dimensionar a iluminação.";
    case Presentation:
        return "Para memorial e entrega: três reflexões da luz, mais luz refletida nos cantos e áreas escuras. Cerca "
               "de 3 vezes o tempo do Projeto.";
    default:
        return "Parâmetros escolhidos à mão (avançado).";
    }
}

// Only the value fields are held to their ranges; profile is copied unchanged. A processes value
// of 0 is allowed.
EngineSettings ClampEngineSettings(const EngineSettings& settings) {
    EngineSettings s = settings;
    s.ambientBounces = ClampInteger(s.ambientBounces, 0, 8);
    s.ambientDivisions = ClampInteger(s.ambientDivisions, 64, 8192);
    s.ambientSupersamples = ClampInteger(s.ambientSupersamples, 0, 4096);
    s.ambientResolution = ClampInteger(s.ambientResolution, 16, 2048);
    s.ambientAccuracy = ClampReal(s.ambientAccuracy, 0.05, 0.5);
    s.limitWeight = ClampReal(s.limitWeight, 0.0001, 0.05);
    s.processes = ClampInteger(s.processes, 0, 64);
    return s;
}

// The integer fields must be equal and the real fields within tolerance. Profile and processes are
// not compared, so changing the process count keeps a preset's name.
bool MatchesPreset(const EngineSettings& a, const EngineSettings& b) {
    return a.ambientBounces == b.ambientBounces && a.ambientDivisions == b.ambientDivisions &&
           a.ambientSupersamples == b.ambientSupersamples && a.ambientResolution == b.ambientResolution &&
           std::abs(a.ambientAccuracy - b.ambientAccuracy) < kAccuracyTolerance &&
           std::abs(a.limitWeight - b.limitWeight) < kLimitWeightTolerance;
}

// Returns the first preset that matches, in this order, and Custom when none does.
int DetectProfile(const EngineSettings& settings) {
    for (int p : {QuickStudy, Design, Presentation}) {
        if (MatchesPreset(settings, ProfilePreset(p)))
            return p;
    }
    return Custom;
}

// A setting of 2 bounces, accuracy 0.15, resolution 256 and 1536 rays (divisions plus
// supersamples) costs exactly 1. With no bounces the cost is a flat 0.02, whatever the other
// fields hold.
double EngineCost(const EngineSettings& s) {
    if (s.ambientBounces <= 0)
        return 0.02;
    // Each extra bounce costs about 1.8 times; accuracy works quadratically; resolution and ray counts sublinearly.
    // Values outside their ranges are held at the nearest sensible one, so the cost is always a number.
    const double bounces = std::pow(1.8, static_cast<double>(s.ambientBounces) - 2.0);
    const double accuracy =
        std::pow(0.15 / (std::isfinite(s.ambientAccuracy) ? std::max(s.ambientAccuracy, 0.01) : 0.15), 2.0);
    const double resolution = std::sqrt(std::max(static_cast<double>(s.ambientResolution), 1.0) / 256.0);
    const double rays =
        std::max(static_cast<double>(s.ambientDivisions) + static_cast<double>(s.ambientSupersamples), 1.0);
    const double divisions = std::pow(rays / 1536.0, 0.74);
    return bounces * accuracy * resolution * divisions;
}

// Only the ratio is meaningful. For example, changing only the accuracy from 0.2 to 0.1 gives
// (0.15/0.1)² / (0.15/0.2)² = 4. The floor of 0.01 keeps a very light setting from showing as
// free.
double RelativeCost(const EngineSettings& settings) {
    return std::max(EngineCost(settings) / EngineCost(ProfilePreset(Design)), 0.01);
}

// The presets fix the other fields, so those are listed only for a Custom setting. Bounces and
// divisions always appear.
std::string EngineSummary(const EngineSettings& s) {
    const int profile = DetectProfile(s);
    std::string text = ProfileName(profile);
    text += " (reflexões " + std::to_string(s.ambientBounces) + ", raios " + std::to_string(s.ambientDivisions);
    if (profile == Custom) {
        text += ", supers. " + std::to_string(s.ambientSupersamples) + ", res. " + std::to_string(s.ambientResolution);
        text += ", toler. " + FormatEngineNumber(s.ambientAccuracy) + ", limite " + FormatEngineNumber(s.limitWeight);
    }
    return text + ")";
}

// Each check is independent, so several warnings can be returned together; the 0 and 1 bounce
// warnings exclude each other. The last check is the same ratio that the cost display uses.
std::vector<std::string> EngineWarnings(const EngineSettings& s) {
    std::vector<std::string> warnings;
    if (s.ambientBounces == 0)
        warnings.emplace_back("Sem reflexões: só a luz direta das luminárias. Paredes e teto não devolvem luz e o "
                              "ambiente fica bem mais escuro que na realidade.");
    else if (s.ambientBounces == 1)
        warnings.emplace_back("Uma reflexão só: a luz refletida fica subestimada em ambientes claros.");
    if (s.ambientBounces > 4)
        warnings.emplace_back("Mais de 4 reflexões raramente muda o resultado e multiplica o tempo.");
    if (s.ambientDivisions < 256)
        warnings.emplace_back("Poucos raios por ponto: a luz refletida fica manchada (ruído).");
    if (s.ambientAccuracy > 0.3)
        warnings.emplace_back("Tolerância alta: a luz refletida é muito suavizada e detalhes somem.");
    if (RelativeCost(s) > 6.0)
        warnings.emplace_back("Configuração pesada: o cálculo deve levar mais de 6 vezes o perfil Projeto.");
    return warnings;
}

// Six significant digits in general format, used for the rtrace arguments and the summary. A
// conversion error yields an empty string.
std::string FormatEngineNumber(double value) {
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

// Shortest text that reads back as the same double, so a stored value parses to exactly what was
// saved.
std::string ShortestNumberText(double value) {
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

std::vector<std::string> DirectLightArguments(std::uint64_t lightSources) {
    // Every light source tested at every point and large openings cut finer than rtrace's default: each point's
    // direct light within 0.1-0.2 % of the exact value. With many sources a shadow test for each of them at every
    // reflected-light ray costs far more than the light they bring: rtrace then tests them from the brightest down
    // until the rest could add less than 0.2 % of the value so far, and counts that rest as lit as the tested ones
    // were (in a hall of 384 luminaires about half the cost, every point's direct light within 0.2 %).
    const char* threshold = lightSources > kManyLightSources ? "0.002" : "0";
    return {"-dt", threshold, "-dc", "1", "-ds", "0.1"};
}

// The settings are clamped here, so values out of range never reach rtrace. The fixed options come
// first and the octree last, as the scene argument that follows all options.
std::vector<std::string> EngineRtraceArguments(const EngineSettings& settings, const std::string& octree,
                                               std::uint64_t lightSources) {
    const EngineSettings s = ClampEngineSettings(settings);
    std::vector<std::string> args{"-h", "-I+", "-dj", "0", "-lr", "8"};
    const std::vector<std::string> direct = DirectLightArguments(lightSources);
    args.insert(args.end(), direct.begin(), direct.end());
    args.insert(args.end(), {"-ab", std::to_string(s.ambientBounces), "-ad", std::to_string(s.ambientDivisions), "-as",
                             std::to_string(s.ambientSupersamples), "-ar", std::to_string(s.ambientResolution), "-aa",
                             FormatEngineNumber(s.ambientAccuracy), "-lw", FormatEngineNumber(s.limitWeight), octree});
    return args;
}

// The field order must match the token order that ParseEngineSettings reads.
std::string FormatEngineSettings(const EngineSettings& s) {
    std::string text = std::string(kEngineHeader) + "\n";
    text += std::to_string(s.profile) + " " + std::to_string(s.ambientBounces) + " " +
            std::to_string(s.ambientDivisions) + " " + std::to_string(s.ambientSupersamples) + " " +
            std::to_string(s.ambientResolution) + " " + ShortestNumberText(s.ambientAccuracy) + " " +
            ShortestNumberText(s.limitWeight) + " " + std::to_string(s.processes) + "\n";
    return text;
}

bool ParseEngineSettings(const std::string& text, EngineSettings& out) {
    // On any false return the caller is left holding the Design preset.
    out = ProfilePreset(Design);
    // With no newline, lineEnd is npos and the whole text is compared with the header. A bare
    // header then fails for lack of tokens.
    const std::size_t lineEnd = text.find('\n');
    if (text.substr(0, lineEnd) != kEngineHeader)
        return false;

    std::vector<std::string> tokens;
    if (lineEnd != std::string::npos) {
        std::size_t pos = lineEnd + 1;
        // Tokens are split on any whitespace, including newlines. Reading stops at eight, so
        // anything after the eighth field is ignored, and fewer than eight is a failure.
        while (tokens.size() < 8) {
            pos = text.find_first_not_of(" \t\r\n\v\f", pos);
            if (pos == std::string::npos)
                break;
            const std::size_t end = text.find_first_of(" \t\r\n\v\f", pos);
            tokens.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end;
        }
    }
    if (tokens.size() < 8)
        return false;

    EngineSettings s;
    std::int32_t profile = 0;
    if (!ParseWhole(tokens[0], profile) || !ParseWhole(tokens[1], s.ambientBounces) ||
        !ParseWhole(tokens[2], s.ambientDivisions) || !ParseWhole(tokens[3], s.ambientSupersamples) ||
        !ParseWhole(tokens[4], s.ambientResolution) || !ParseFinite(tokens[5], s.ambientAccuracy) ||
        !ParseFinite(tokens[6], s.limitWeight) || !ParseWhole(tokens[7], s.processes))
        return false;
    // The stored profile number is only checked to lie in 0..3; it is not used afterwards.
    if (profile < 0 || profile > 3)
        return false;

    // Clamping runs before detection, so a stored 10000 divisions reads as 8192. A hand-edited
    // text can therefore still match a preset.
    s = ClampEngineSettings(s);
    s.profile = DetectProfile(s);
    out = s;
    return true;
}

} // namespace Kandelor::Simulation
