#include "Photometry/IesPhotometry.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Photometry {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;

// The table can be interpolated: type C, angles present, one row per horizontal angle.
bool IsUsableTable(const IesPhotometry& photometry) {
    return photometry.photometricType == 1 && !photometry.verticalAngles.empty() &&
           !photometry.horizontalAngles.empty() && photometry.candela.size() == photometry.horizontalAngles.size();
}

} // namespace

bool AnglesEqual(double a, double b) {
    return std::fabs(a - b) <= kAngleTolerance;
}

bool FindAngleInterval(const std::vector<double>& angles, double value, std::size_t& index, double& fraction) {
    if (angles.empty())
        return false;
    if (value < angles.front() - kAngleTolerance || value > angles.back() + kAngleTolerance)
        return false;
    index = 0;
    fraction = 0.0;
    if (angles.size() == 1)
        return true;
    while (index + 2 < angles.size() && value > angles[index + 1])
        ++index;
    double span = angles[index + 1] - angles[index];
    fraction = span > 0.0 ? std::clamp((value - angles[index]) / span, 0.0, 1.0) : 0.0;
    return true;
}

bool ClosesOnTheFirstPlane(const std::vector<double>& horizontalAngles) {
    return horizontalAngles.size() >= 2 && AnglesEqual(horizontalAngles.front(), 0.0) &&
           horizontalAngles.back() > 180.0 + kAngleTolerance && horizontalAngles.back() < 360.0 - kAngleTolerance;
}

double FoldHorizontalAngle(const IesPhotometry& photometry, double c) {
    const auto& h = photometry.horizontalAngles;
    if (h.empty())
        return c;
    double first = h.front();
    double last = h.back();
    c = std::fmod(c, 360.0);
    if (c < 0.0)
        c += 360.0;
    if (AnglesEqual(first, 0.0) && AnglesEqual(last, 90.0)) {
        if (c > 180.0)
            c = 360.0 - c;
        if (c > 90.0)
            c = 180.0 - c;
    } else if (AnglesEqual(first, 0.0) && AnglesEqual(last, 180.0)) {
        if (c > 180.0)
            c = 360.0 - c;
    } else if (AnglesEqual(first, 90.0) && AnglesEqual(last, 270.0)) {
        if (c < 90.0)
            c = 180.0 - c;
        else if (c > 270.0)
            c = 540.0 - c;
    } else if (AnglesEqual(first, 180.0) && AnglesEqual(last, 360.0)) {
        // The other half of the 0-180 mirror, as the flux counts it twice; clamping would send C0 (= C360) to C180.
        if (c < 180.0)
            c = 360.0 - c;
    }
    return std::clamp(c, first, ClosesOnTheFirstPlane(h) ? 360.0 : std::max(first, last));
}

double InterpolateRow(const IesPhotometry& photometry, std::size_t row, std::size_t index, double fraction) {
    if (row >= photometry.candela.size())
        return 0.0;
    const auto& values = photometry.candela[row];
    if (values.size() != photometry.verticalAngles.size() || index >= values.size())
        return 0.0;
    double a = values[index];
    double b = index + 1 < values.size() ? values[index + 1] : a;
    return a + (b - a) * fraction;
}

double IntensityAt(const IesPhotometry& photometry, double gamma, double c) {
    if (!IsUsableTable(photometry))
        return 0.0;
    std::size_t i = 0;
    double t = 0.0;
    if (!FindAngleInterval(photometry.verticalAngles, gamma, i, t))
        return 0.0;
    double value = 0.0;
    if (photometry.horizontalAngles.size() == 1) {
        value = InterpolateRow(photometry, 0, i, t);
    } else {
        const std::vector<double>& planes = photometry.horizontalAngles;
        const double folded = FoldHorizontalAngle(photometry, c);
        std::size_t j = 0;
        double u = 0.0;
        if (ClosesOnTheFirstPlane(planes) && folded > planes.back()) {
            // Between the last plane and the plane of 0 at 360.
            j = planes.size() - 1;
            u = (folded - planes.back()) / (360.0 - planes.back());
        } else if (!FindAngleInterval(planes, folded, j, u)) {
            j = 0;
            u = 0.0;
        }
        const std::size_t next = j + 1 < photometry.candela.size() ? j + 1 : ClosesOnTheFirstPlane(planes) ? 0 : j;
        double a = InterpolateRow(photometry, j, i, t);
        double b = next != j ? InterpolateRow(photometry, next, i, t) : a;
        value = a + (b - a) * u;
    }
    return value * photometry.candelaMultiplier;
}

double ZonalFluxTerm(double a, double b, double ia, double ib) {
    double span = b - a;
    if (span <= 0.0)
        return 0.0;
    double m = (ib - ia) / span;
    return (std::cos(a) - std::cos(b)) * ia + (std::sin(b) - std::sin(a) - std::cos(b) * span) * m;
}

double TotalLuminousFlux(const IesPhotometry& photometry) {
    if (!IsUsableTable(photometry))
        return -1.0;
    const auto& v = photometry.verticalAngles;
    const auto& h = photometry.horizontalAngles;
    // A hand-built row shorter than the vertical angles cannot be integrated (and must not be read past its end).
    for (const auto& row : photometry.candela)
        if (row.size() < v.size())
            return -1.0;
    std::vector<double> planeSums(h.size(), 0.0);
    for (std::size_t p = 0; p < h.size(); ++p) {
        const auto& row = photometry.candela[p];
        double sum = 0.0;
        for (std::size_t k = 1; k < v.size(); ++k)
            sum += ZonalFluxTerm(v[k - 1] * kDegreesToRadians, v[k] * kDegreesToRadians, row[k - 1], row[k]);
        planeSums[p] = sum;
    }
    double flux = 0.0;
    if (h.size() == 1) {
        flux = planeSums[0] * kTwoPi;
    } else {
        for (std::size_t p = 1; p < h.size(); ++p)
            flux += (h[p] - h[p - 1]) * kDegreesToRadians * (planeSums[p - 1] + planeSums[p]) / 2.0;
        double span = h.back() - h.front();
        if (ClosesOnTheFirstPlane(h)) {
            flux += (360.0 - h.back()) * kDegreesToRadians * (planeSums.back() + planeSums.front()) / 2.0;
            span = 360.0;
        }
        if (span > 1e-6)
            flux *= 360.0 / span;
    }
    return flux * photometry.candelaMultiplier;
}

double PeakIntensity(const IesPhotometry& photometry) {
    double peak = 0.0;
    for (const auto& row : photometry.candela)
        for (double value : row)
            peak = std::max(peak, value);
    return peak * photometry.candelaMultiplier;
}

double UnitsToMetres(std::int32_t unitsType) {
    return unitsType == 1 ? 0.3048 : 1.0;
}

double BallastFactorAsRead(const IesPhotometry& photometry) {
    return photometry.ballastFactor > 0.0 ? photometry.ballastFactor : 1.0;
}

std::string KeywordValue(const IesPhotometry& photometry, std::string_view name) {
    for (const IesKeyword& keyword : photometry.keywords)
        if (keyword.name == name)
            return keyword.value;
    return {};
}

void SetKeyword(IesPhotometry& photometry, std::string_view name, std::string_view value) {
    auto& keywords = photometry.keywords;
    auto first = std::find_if(keywords.begin(), keywords.end(), [&](const IesKeyword& k) { return k.name == name; });
    if (first == keywords.end()) {
        if (!value.empty())
            keywords.push_back({std::string(name), std::string(value)});
        return;
    }
    first->value = std::string(value);
    keywords.erase(std::remove_if(first + 1, keywords.end(), [&](const IesKeyword& k) { return k.name == name; }),
                   keywords.end());
}

} // namespace Kandelor::Photometry
