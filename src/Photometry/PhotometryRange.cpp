#include "Photometry/PhotometryRange.hpp"

#include "Photometry/ConverterShape.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>
#include <utility>

namespace Kandelor::Photometry {

const PhotometryFieldNames kIesFieldNames{"valores de candela",  "multiplicador de candela",
                                          "fator de reator",     "campo reservado",
                                          "fatores do TILT",     "largura",
                                          "comprimento",         "altura",
                                          "potencia de entrada", "tipo fotometrico",
                                          "angulos verticais",   "angulos horizontais",
                                          "angulos do TILT",     "geometria do TILT"};
const PhotometryFieldNames kContractFieldNames{"kdCandela",        "kdCandelaMultiplier",
                                               "kdBallastFactor",  "kdFutureUse",
                                               "kdTiltFactors",    "kdWidth",
                                               "kdLength",         "kdHeight",
                                               "kdInputWatts",     "kdPhotometricType",
                                               "kdVerticalAngles", "kdHorizontalAngles",
                                               "kdTiltAngles",     "kdTiltGeometry"};

namespace {

constexpr double kPi = 3.141592653589793;
// An ellipse or ellipsoid is converted as a disc or sphere of its mean diameter only when every side lies below one
// and a half times that mean.
constexpr double kMeanDiameterRatio = 1.5;

const char kNotFinite[] = " nao e um numero finito";
const char kBeyond[] = ", o maximo que o calculo comporta";

std::string ThreeDigits(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The smallest side of the opening declared other than zero, in metres, and its field; side 0 when there is none.
struct DeclaredSide {
    double metres = 0.0;
    const char* field = nullptr;
};

DeclaredSide SmallestDeclaredSide(const IesPhotometry& photometry, const PhotometryFieldNames& names) {
    const double metres = UnitsToMetres(photometry.unitsType);
    const std::pair<double, const char*> sides[] = {
        {photometry.width, names.width}, {photometry.length, names.length}, {photometry.height, names.height}};
    DeclaredSide smallest;
    for (const auto& [side, field] : sides) {
        const double length = std::fabs(side) * metres;
        if (length > 0.0 && (smallest.field == nullptr || length < smallest.metres))
            smallest = {length, field};
    }
    return smallest;
}

double SmallestSourceDiameter(const DeclaredSide& side) {
    return side.field == nullptr ? kSmallestConvertedSource
                                 : std::min(kSmallestConvertedSource, side.metres / kMeanDiameterRatio);
}

// One factor the intensities are multiplied by: the field's value as written, and the largest scale any part of the
// calculation applies with it.
struct Factor {
    double value;
    double scale;
    std::string name;
};

std::vector<Factor> IntensityFactors(const IesPhotometry& photometry, const PhotometryFieldNames& names,
                                     const std::vector<IntensityFactor>& extra) {
    const double m = photometry.candelaMultiplier;
    const double b = photometry.ballastFactor;
    const double f = photometry.futureUse;
    // The calculation, the glare rating and the layout take a ballast factor of 0 as 1 (a negative one is refused
    // before); the glare rating and the layout take the reserved field where it is positive, and leave any other as 1.
    std::vector<Factor> factors{{m, std::fabs(m), names.multiplier},
                                {b, BallastFactorAsRead(photometry), names.ballastFactor},
                                {f, f > 0.0 ? std::max(f, 1.0) : 1.0, names.reserved}};
    if (photometry.tiltMode == 1 && !photometry.tiltFactors.empty()) {
        double largest = 0.0;
        for (const double t : photometry.tiltFactors)
            largest = std::max(largest, std::fabs(t));
        factors.push_back({largest, largest, names.tiltFactors});
    }
    for (const IntensityFactor& factor : extra)
        factors.push_back({factor.value, std::fabs(factor.value), factor.name});
    return factors;
}

// The non-finite values the system derives beside the intensities: the flux, the efficacy, the opening in
// millimetres and the areas of its faces.
std::string NonFiniteDerivedValue(const IesPhotometry& photometry, const PhotometryFieldNames& names) {
    const double flux = TotalLuminousFlux(photometry);
    if (!std::isfinite(flux))
        return std::string(names.candela) + " x " + names.multiplier + ": o fluxo luminoso" + kNotFinite;
    if (photometry.inputWatts > 0.0 && flux > 0.0 && !std::isfinite(flux / photometry.inputWatts))
        return std::string(names.inputWatts) + ": a eficacia (fluxo / potencia)" + kNotFinite;
    // The opening is shown in millimetres and its faces' areas weigh the luminance seen from each side.
    const double metres = UnitsToMetres(photometry.unitsType);
    const std::pair<double, const char*> sides[] = {
        {photometry.width, names.width}, {photometry.length, names.length}, {photometry.height, names.height}};
    for (const auto& [side, field] : sides)
        if (!std::isfinite(std::fabs(side) * metres * 1000.0))
            return std::string(field) + ": a medida em milimetros" + kNotFinite;
    for (std::size_t a = 0; a < std::size(sides); ++a)
        for (std::size_t b = a; b < std::size(sides); ++b)
            if (!std::isfinite(std::fabs(sides[a].first * metres) * std::fabs(sides[b].first * metres)))
                return std::string(sides[a].second) + (a == b ? "" : std::string(" x ") + sides[b].second) +
                       ": a area da abertura" + kNotFinite;
    return {};
}

double IntensityLimit(double diameter) {
    return kMaxSourceLuminance * kPi / 4.0 * diameter * diameter;
}

// The first value the intensities are multiplied by, or made of, that is negative. Radiance's converter takes every
// one with its sign and lights nothing with a negative light, so the calculation would read 0 lx where the data
// meant light; a zero is the luminaire's own darkness (switched off, dimmed out) and stays.
std::string NegativeValueProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names,
                                 const std::vector<IntensityFactor>& extra) {
    const auto negative = [](const std::string& field, double value, const char* unit = "") {
        return field + ": " + ThreeDigits(value) + unit + " e negativo, o calculo nao aceita luz negativa";
    };
    double lowest = 0.0;
    for (const auto& row : photometry.candela)
        for (const double value : row)
            lowest = std::min(lowest, value);
    if (lowest < 0.0)
        return negative(names.candela, lowest, " cd");
    if (photometry.candelaMultiplier < 0.0)
        return negative(names.multiplier, photometry.candelaMultiplier);
    if (photometry.ballastFactor < 0.0)
        return negative(names.ballastFactor, photometry.ballastFactor);
    if (photometry.tiltMode == 1 && !photometry.tiltFactors.empty()) {
        const double tilt = *std::min_element(photometry.tiltFactors.begin(), photometry.tiltFactors.end());
        if (tilt < 0.0)
            return negative(names.tiltFactors, tilt);
    }
    for (const IntensityFactor& factor : extra)
        if (factor.value < 0.0)
            return negative(factor.name, factor.value);
    return {};
}

} // namespace

double MaxCalculableIntensity(const IesPhotometry& photometry) {
    return IntensityLimit(SmallestSourceDiameter(SmallestDeclaredSide(photometry, kIesFieldNames)));
}

std::string PhotometryLightProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names,
                                   const std::vector<IntensityFactor>& extra) {
    if (std::string negative = NegativeValueProblem(photometry, names, extra); !negative.empty())
        return negative;
    const DeclaredSide side = SmallestDeclaredSide(photometry, names);
    const double diameter = SmallestSourceDiameter(side);
    const double limit = IntensityLimit(diameter);
    if (!(limit >= 1.0))
        return std::string(side.field) + ": " + ThreeDigits(side.metres) +
               " m, abertura pequena demais: 1 cd nela passa de " + ThreeDigits(kMaxSourceLuminance) + " cd/m2" +
               kBeyond;
    const std::string limitText = ThreeDigits(limit);
    const std::string why = kBeyond + (diameter < kSmallestConvertedSource
                                           ? " numa abertura de " + ThreeDigits(side.metres) + " m (" + side.field + ")"
                                           : std::string());
    double peak = 0.0;
    for (const auto& row : photometry.candela)
        for (const double value : row)
            peak = std::max(peak, std::fabs(value));
    if (!(peak <= limit))
        return std::string(names.candela) + ": " + ThreeDigits(peak) + " cd passa de " + limitText + " cd" + why;
    // A factor alone is held to the bound of the smallest source the converter makes: what it writes for the factors
    // over the source's area then stays finite, also for a table of zeros, and so does any product of them.
    const double factorLimit = IntensityLimit(kSmallestConvertedSource);
    const std::vector<Factor> factors = IntensityFactors(photometry, names, extra);
    for (const Factor& factor : factors)
        if (!(std::fabs(factor.value) <= factorLimit))
            return factor.name + ": " + ThreeDigits(factor.value) + " passa de " + ThreeDigits(factorLimit) + kBeyond;
    double intensity = peak;
    std::string fields = names.candela;
    for (const Factor& factor : factors) {
        intensity *= factor.scale;
        if (factor.scale != 1.0)
            fields += " x " + factor.name;
    }
    if (!(intensity <= limit))
        return fields + ": a intensidade de " + ThreeDigits(intensity) + " cd passa de " + limitText + " cd" + why;
    return NonFiniteDerivedValue(photometry, names);
}

std::string PhotometryRangeProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names,
                                   const std::vector<IntensityFactor>& extra) {
    if (std::string light = PhotometryLightProblem(photometry, names, extra); !light.empty())
        return light;
    return ConverterShapeProblem(photometry, names);
}

std::string NoLightField(const IesPhotometry& photometry, const PhotometryFieldNames& names) {
    const auto none = [](const std::vector<double>& values) {
        return std::none_of(values.begin(), values.end(), [](double v) { return v > 0.0; });
    };
    if (std::all_of(photometry.candela.begin(), photometry.candela.end(), none))
        return std::string(names.candela) + ": todos 0";
    if (photometry.candelaMultiplier == 0.0)
        return std::string(names.multiplier) + ": 0";
    if (photometry.tiltMode == 1 && none(photometry.tiltFactors))
        return std::string(names.tiltFactors) + ": todos 0";
    return {};
}

} // namespace Kandelor::Photometry
