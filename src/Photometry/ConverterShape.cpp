#include "Photometry/ConverterShape.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace Kandelor::Photometry {

namespace {

// The converter writes angles into its data files with six significant digits ("%g").
constexpr int kWrittenDigits = 6;
// How far past a table's end a sphere's light falls to 0 (degrees); distinct from the end in those digits.
constexpr double kDarkStep = 0.01;

std::string Written(double angle) {
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, angle, std::chars_format::general, kWrittenDigits);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

int Sign(double value) {
    return value < 0.0 ? -1 : value > 0.0 ? 1 : 0;
}

struct OpeningSigns {
    int length;
    int width;
    int height;
    bool operator==(const OpeningSigns&) const = default;
};

// The signs the converter tells shapes by: it takes the opening in metres and compares with 0 exactly.
OpeningSigns SignsOf(const IesPhotometry& photometry) {
    const double metres = UnitsToMetres(photometry.unitsType);
    return {Sign(photometry.length * metres), Sign(photometry.width * metres), Sign(photometry.height * metres)};
}

// The openings the converter makes a source of in the 2002 form: a point; a rectangle, a box (one side of its base
// may be 0); a disc (also of a negative width alone), an ellipse, a vertical cylinder, a sphere or an ellipsoid (the
// sides across negative); a horizontal cylinder (two sides negative, the third positive) and a vertical disc facing
// sideways (length and height negative, width 0). Tried by running it on every combination of signs.
constexpr OpeningSigns kConverted[] = {
    {0, 0, 0},   {1, 1, 0},   {1, 1, 1},    {0, 1, 1},   {1, 0, 1},   {0, -1, 0},
    {-1, -1, 0}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {-1, 0, -1},
};

// Shapes of the 1986 and 1995 forms that the 2002 form writes otherwise, and how they are rewritten.
enum class Rewrite { LengthFromWidth, NegatedLength, NegatedWidth, WidthFromHeight, LengthFromHeight };

struct OlderOpening {
    OpeningSigns signs;
    Rewrite rewrite;
};

constexpr OlderOpening kOlderOpenings[] = {
    {{0, -1, 1}, Rewrite::LengthFromWidth},  // vertical cylinder, its diameter in the width
    {{0, -1, -1}, Rewrite::LengthFromWidth}, // sphere, its diameter in the width (1995)
    {{1, -1, 0}, Rewrite::NegatedLength},    // ellipse (1986)
    {{1, -1, 1}, Rewrite::NegatedLength},    // elliptical cylinder along the length
    {{-1, 1, 1}, Rewrite::NegatedWidth},     // elliptical cylinder along the width (1995)
    {{1, 0, -1}, Rewrite::WidthFromHeight},  // horizontal cylinder along the length (1995)
    {{0, 1, -1}, Rewrite::LengthFromHeight}, // horizontal cylinder along the width (1995)
};

const OlderOpening* OlderOpeningOf(const OpeningSigns& signs) {
    for (const OlderOpening& older : kOlderOpenings)
        if (older.signs == signs)
            return &older;
    return nullptr;
}

bool Converted(const OpeningSigns& signs) {
    return std::find(std::begin(kConverted), std::end(kConverted), signs) != std::end(kConverted) ||
           OlderOpeningOf(signs) != nullptr;
}

struct AngleRange {
    double first;
    double last;
};

bool InRanges(const std::vector<double>& angles, std::initializer_list<AngleRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const AngleRange& range) {
        return AnglesEqual(angles.front(), range.first) && AnglesEqual(angles.back(), range.last);
    });
}

std::string Span(const char* field, const std::vector<double>& angles) {
    return std::string(field) + ": de " + FormatNumber(angles.front()) + " a " + FormatNumber(angles.back());
}

std::string TooFew(const char* field, std::size_t count, std::size_t least, const char* where = "") {
    return std::string(field) + ": " + std::to_string(count) + " angulo(s)" + where +
           "; o Radiance converte a partir de " + std::to_string(least);
}

// Two neighbours the converter would write as one angle: its interpolation then stops on a repeated angle.
std::string MergedAngles(const char* field, const std::vector<double>& angles) {
    for (std::size_t i = 1; i < angles.size(); ++i)
        if (Written(angles[i - 1]) == Written(angles[i]))
            return std::string(field) + ": " + FormatNumber(angles[i - 1]) + " e " + FormatNumber(angles[i]) +
                   " ficam iguais nos 6 algarismos com que o Radiance os grava";
    return {};
}

std::string TiltProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names) {
    const std::vector<double>& angles = photometry.tiltAngles;
    if (photometry.tiltGeometry < 1 || photometry.tiltGeometry > 3)
        return std::string(names.tiltGeometry) + ": " + std::to_string(photometry.tiltGeometry) +
               ", que o Radiance nao converte (1, 2 ou 3)";
    if (angles.size() < 2)
        return TooFew(names.tiltAngles, angles.size(), 2);
    if (!IsAscending(angles))
        return std::string(names.tiltAngles) + ": fora de ordem crescente";
    // Upright, the converter reads the factor at 0 (lamp vertical) or at 90 (lamp horizontal), tilted anywhere
    // between, folded into 0 to 90 when the table ends there.
    if (!InRanges(angles, {{0, 90}, {0, 180}}))
        return Span(names.tiltAngles, angles) + ", fora das faixas que o Radiance converte (0 a 90 ou 0 a 180)";
    return MergedAngles(names.tiltAngles, angles);
}

void Rewritten(const OlderOpening& older, IesPhotometry& photometry) {
    switch (older.rewrite) {
    case Rewrite::LengthFromWidth:
        photometry.length = photometry.width;
        break;
    case Rewrite::NegatedLength:
        photometry.length = -photometry.length;
        break;
    case Rewrite::NegatedWidth:
        photometry.width = -photometry.width;
        break;
    case Rewrite::WidthFromHeight:
        photometry.width = photometry.height;
        break;
    case Rewrite::LengthFromHeight:
        photometry.length = photometry.height;
        break;
    }
}

// Whether the converter makes a sphere of the opening, as it decides: a point; all three sides negative and equal
// within 1e-6; or an ellipsoid whose height passes one and a half times the mean side while the others lie within
// half and one and a half times it (its mean taken in single precision).
bool ConvertedToSphere(const IesPhotometry& photometry) {
    const double metres = UnitsToMetres(photometry.unitsType);
    const double l = photometry.length * metres, w = photometry.width * metres, h = photometry.height * metres;
    const OpeningSigns signs{Sign(l), Sign(w), Sign(h)};
    if (signs == OpeningSigns{0, 0, 0})
        return true;
    if (signs != OpeningSigns{-1, -1, -1})
        return false;
    const auto same = [](double a, double b) { return a <= b + 1e-6 && a >= b - 1e-6; };
    if (same(l, w) && same(l, h))
        return true;
    const double a = -l, b = -w, c = -h;
    const float mean = static_cast<float>((a + b + c) / 3);
    const float low = static_cast<float>(0.5 * mean), high = static_cast<float>(1.5 * mean);
    return low < a && a < high && low < b && b < high && low < c && c > high;
}

// Angles of 0 put before or after the vertical angles, with a 0 for each in every row.
void DarkenBefore(IesPhotometry& photometry, const std::vector<double>& angles) {
    photometry.verticalAngles.insert(photometry.verticalAngles.begin(), angles.begin(), angles.end());
    for (std::vector<double>& row : photometry.candela)
        row.insert(row.begin(), angles.size(), 0.0);
}

void DarkenAfter(IesPhotometry& photometry, const std::vector<double>& angles) {
    photometry.verticalAngles.insert(photometry.verticalAngles.end(), angles.begin(), angles.end());
    for (std::vector<double>& row : photometry.candela)
        row.insert(row.end(), angles.size(), 0.0);
}

// Each row's value at one vertical angle, averaged around the axis as the table's planes stand for it: the planes of
// a symmetric table unfold to whole turns alike, so the mean over its span is the mean over the circle.
double MeanAroundTheAxis(const IesPhotometry& photometry, std::size_t column) {
    const std::vector<double>& planes = photometry.horizontalAngles;
    const auto& rows = photometry.candela;
    if (planes.size() < 2)
        return rows.front()[column];
    double sum = 0.0;
    for (std::size_t h = 1; h < planes.size(); ++h)
        sum += (planes[h] - planes[h - 1]) * (rows[h - 1][column] + rows[h][column]) / 2.0;
    return sum / (planes.back() - planes.front());
}

bool WellFormedTable(const IesPhotometry& photometry) {
    const std::size_t columns = photometry.verticalAngles.size();
    return photometry.photometricType == 1 && !photometry.horizontalAngles.empty() &&
           IsAscending(photometry.horizontalAngles) && IsAscending(photometry.verticalAngles) &&
           photometry.candela.size() == photometry.horizontalAngles.size() &&
           std::all_of(photometry.candela.begin(), photometry.candela.end(),
                       [&](const std::vector<double>& row) { return row.size() == columns; });
}

// The plane of 360 degrees after a last plane above 180: the plane of 0. A table that stops one of its steps short
// of 360 is the complete one as LM-63 writes it, and says nothing; a wider gap is light the data do not give, read
// across it toward the plane of 0, and the line returned says so.
std::string ClosePlanesOnTheFirst(IesPhotometry& photometry, const PhotometryFieldNames& names) {
    const std::vector<double>& planes = photometry.horizontalAngles;
    const std::size_t n = planes.size();
    if (!ClosesOnTheFirstPlane(planes))
        return {};
    const double last = planes.back();
    const bool stepShort = 360.0 - last <= last - planes[n - 2] + kAngleTolerance;
    photometry.horizontalAngles.push_back(360.0);
    photometry.candela.push_back(photometry.candela.front());
    if (stepShort)
        return {};
    return std::string(names.horizontalAngles) + ": de 0 a " + FormatNumber(last) + ", lidos de 0 a 360 (de " +
           FormatNumber(last) + " a 360 a luz de cada angulo vertical vai ate a do plano C 0)";
}

// A vertical cylinder whose type C table lights both sides of the horizon, handed as the box around it. The converter
// lays it out as a cylinder between two discs, each a light source of its own, and Radiance aims at a cylinder's
// middle: seen from anywhere but near the horizon that ray crosses a disc first, and Radiance counts nothing for a
// source whose ray meets another first. The side's light was lost (a fifth of a real downlight's light at 60 degrees
// from the nadir, half at 82.5). A box the converter makes of six faces, each seen straight; it scales the table by
// what the box shows in every direction, so the light leaves as the table gives it. A cylinder lit on one side only is
// one disc, and stays.
void BoxAroundACylinderLitBothWays(IesPhotometry& photometry) {
    const std::vector<double>& vertical = photometry.verticalAngles;
    if (photometry.photometricType != 1 || vertical.empty() || !(SignsOf(photometry) == OpeningSigns{-1, -1, 1}) ||
        !(vertical.front() < 90.0 - kAngleTolerance && vertical.back() > 90.0 + kAngleTolerance))
        return;
    photometry.length = -photometry.length;
    photometry.width = -photometry.width;
}

// A table symmetric about the 90-270 plane (its planes from 90 to 270) unfolded into the whole turn, each plane of the
// other half the mirror of one it gives (C 180 - c below 90, C 540 - c above 270), the planes of 0 and 360 that of
// 180: the converter reads the 90-270 form mirrored about the 0-180 plane (the light toward C 90 leaves toward C 270),
// and reads the whole turn as given.
void UnfoldAboutThe90To270Plane(IesPhotometry& photometry) {
    const std::vector<double>& planes = photometry.horizontalAngles;
    const std::size_t n = planes.size();
    if (!WellFormedTable(photometry) || n < 2 || !AnglesEqual(planes.front(), 90.0) ||
        !AnglesEqual(planes.back(), 270.0))
        return;
    const auto& rows = photometry.candela;
    // The plane of 180, given or between the two that stand about it.
    std::vector<double> at180;
    for (std::size_t k = 0; k < n && at180.empty(); ++k) {
        if (AnglesEqual(planes[k], 180.0))
            at180 = rows[k];
        else if (planes[k] > 180.0) {
            const double u = (180.0 - planes[k - 1]) / (planes[k] - planes[k - 1]);
            at180.resize(rows[k].size());
            for (std::size_t i = 0; i < at180.size(); ++i)
                at180[i] = rows[k - 1][i] + (rows[k][i] - rows[k - 1][i]) * u;
        }
    }
    std::vector<double> angles{0.0};
    std::vector<std::vector<double>> unfolded{at180};
    const auto add = [&](double angle, const std::vector<double>& row) {
        angles.push_back(angle);
        unfolded.push_back(row);
    };
    for (std::size_t k = n - 1; k-- > 1;)
        if (planes[k] < 180.0 - kAngleTolerance)
            add(180.0 - planes[k], rows[k]);
    for (std::size_t k = 0; k < n; ++k)
        add(k == 0 ? 90.0 : k + 1 == n ? 270.0 : planes[k], rows[k]);
    for (std::size_t k = n - 1; k-- > 1;)
        if (planes[k] > 180.0 + kAngleTolerance)
            add(540.0 - planes[k], rows[k]);
    add(360.0, at180);
    photometry.horizontalAngles = std::move(angles);
    photometry.candela = std::move(unfolded);
}

} // namespace

std::string ConverterShapeProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names) {
    if (photometry.photometricType == 3)
        return std::string(names.photometricType) + ": 3 (tipo A), que o Radiance nao converte; o calculo aceita os "
                                                    "tipos B e C";
    if (!Converted(SignsOf(photometry)))
        return std::string(names.width) + ", " + names.length + " e " + names.height + ": " +
               FormatNumber(photometry.width) + ", " + FormatNumber(photometry.length) + " e " +
               FormatNumber(photometry.height) + " nao formam uma abertura que o Radiance converta";
    if (photometry.tiltMode == 1)
        return TiltProblem(photometry, names);
    return {};
}

std::string ConverterAngleProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names) {
    const std::vector<double>& vertical = photometry.verticalAngles;
    const std::vector<double>& horizontal = photometry.horizontalAngles;
    const bool typeB = photometry.photometricType == 2;
    if (vertical.size() < 2)
        return TooFew(names.verticalAngles, vertical.size(), 2);
    if (horizontal.empty())
        return TooFew(names.horizontalAngles, 0, 1);
    if (typeB && horizontal.size() < 2)
        return TooFew(names.horizontalAngles, horizontal.size(), 2, " numa fotometria tipo B");
    if (typeB) {
        if (!InRanges(vertical, {{-90, 90}}))
            return Span(names.verticalAngles, vertical) +
                   ", fora da faixa que o Radiance converte no tipo B (-90 a 90)";
        if (!InRanges(horizontal, {{0, 90}, {-90, 90}}))
            return Span(names.horizontalAngles, horizontal) +
                   ", fora das faixas que o Radiance converte no tipo B (0 a 90 ou -90 a 90)";
    } else {
        if (!InRanges(vertical, {{0, 90}, {90, 180}, {0, 180}}))
            return Span(names.verticalAngles, vertical) +
                   ", fora das faixas que o Radiance converte no tipo C (0 a 90, 90 a 180 ou 0 a 180, ou a no maximo "
                   "um passo da tabela de um polo)";
        if (horizontal.size() > 1 && !InRanges(horizontal, {{0, 90}, {0, 180}, {90, 270}, {0, 360}}))
            return Span(names.horizontalAngles, horizontal) +
                   ", fora das simetrias que o Radiance converte no tipo C (0 a 90, 0 a 180, 90 a 270, ou de 0 a um "
                   "angulo acima de 180 ate 360)";
    }
    if (std::string merged = MergedAngles(names.verticalAngles, vertical); !merged.empty())
        return merged;
    return MergedAngles(names.horizontalAngles, horizontal);
}

std::string CompleteAngleTables(IesPhotometry& photometry, const PhotometryFieldNames& names) {
    if (!WellFormedTable(photometry) || photometry.verticalAngles.size() < 2)
        return {};
    const std::string planes = ClosePlanesOnTheFirst(photometry, names);
    const auto joined = [&](std::string poles) {
        return planes.empty() ? poles : poles.empty() ? planes : planes + "; " + poles;
    };
    const std::vector<double> given = photometry.verticalAngles;
    const std::size_t n = given.size();
    const double first = given.front(), last = given.back();
    const bool toNadir =
        first > kAngleTolerance && first < 90.0 - kAngleTolerance && first <= given[1] - first + kAngleTolerance;
    const bool toZenith = last > 90.0 + kAngleTolerance && last < 180.0 - kAngleTolerance &&
                          180.0 - last <= last - given[n - 2] + kAngleTolerance;
    // Completed at one end only where the other is one of the ranges' ends: a table refused stays as given.
    const double from = toNadir ? 0.0 : first, to = toZenith ? 180.0 : last;
    if ((!toNadir && !toZenith) || !(AnglesEqual(from, 0.0) || AnglesEqual(from, 90.0)) ||
        !(AnglesEqual(to, 90.0) || AnglesEqual(to, 180.0)))
        return joined({});
    // Both poles' values from the table as given.
    const double nadir = toNadir ? MeanAroundTheAxis(photometry, 0) : 0.0;
    const double zenith = toZenith ? MeanAroundTheAxis(photometry, n - 1) : 0.0;
    std::string read = std::string(names.verticalAngles) + ": de " + FormatNumber(first) + " a " + FormatNumber(last) +
                       ", lidos de " + FormatNumber(toNadir ? 0.0 : first) + " a " +
                       FormatNumber(toZenith ? 180.0 : last) + " (";
    if (toNadir) {
        photometry.verticalAngles.insert(photometry.verticalAngles.begin(), 0.0);
        for (std::vector<double>& row : photometry.candela)
            row.insert(row.begin(), nadir);
        read += "de 0 a " + FormatNumber(first);
    }
    if (toZenith) {
        photometry.verticalAngles.push_back(180.0);
        for (std::vector<double>& row : photometry.candela)
            row.push_back(zenith);
        read += std::string(toNadir ? " e " : "") + "de " + FormatNumber(last) + " a 180";
    }
    return joined(read + " a luz de cada plano C vai ate a media deles no polo)");
}

void ToConverterForm(IesPhotometry& photometry) {
    if (const OlderOpening* older = OlderOpeningOf(SignsOf(photometry)))
        Rewritten(*older, photometry);
    BoxAroundACylinderLitBothWays(photometry);
    UnfoldAboutThe90To270Plane(photometry);
    if (!ConvertedToSphere(photometry) || photometry.verticalAngles.empty())
        return;
    const std::vector<double>& vertical = photometry.verticalAngles;
    const double pole = photometry.photometricType == 2 ? -180.0 : 0.0;
    if (vertical.front() > pole + kDarkStep)
        DarkenBefore(photometry, {pole, vertical.front() - kDarkStep});
    if (vertical.back() < 180.0 - kDarkStep)
        DarkenAfter(photometry, {vertical.back() + kDarkStep, 180.0});
}

} // namespace Kandelor::Photometry
