#include "Analysis/UgrObserver.hpp"

#include <algorithm>
#include <cmath>

#include "Simulation/LuminairePlacement.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kPi;

// Below this projected area (m2) a source may be rated as small (CIE 147).
constexpr double kSmallSourceArea = 0.005;

} // namespace

double ProjectedLuminousArea(const Photometry::IesPhotometry& photometry, Point3D direction) {
    const double metres = Photometry::UnitsToMetres(photometry.unitsType);
    const double W = std::abs(photometry.width * metres);
    const double Lg = std::abs(photometry.length * metres);
    const double Ht = std::abs(photometry.height * metres);
    const double down = std::max(-direction.z, 0.0);
    if (photometry.width < 0.0) {
        return std::sqrt(direction.x * direction.x + direction.y * direction.y) * W * Ht + kPi * W * W / 4.0 * down;
    }
    return Lg * W * down + std::abs(direction.x) * W * Ht + std::abs(direction.y) * Ht * Lg;
}

double PreparedIntensityAndArea(const PreparedLuminaire& luminaire, Point3D eye, double& projectedArea) {
    projectedArea = 0.0;
    const Point3D d{eye.x - luminaire.centre.x, eye.y - luminaire.centre.y, eye.z - luminaire.centre.z};
    const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(r > 0.0)) {
        return 0.0;
    }
    const Point3D u{d.x / r, d.y / r, d.z / r};
    double gamma = 0.0;
    double c = 0.0;
    DirectionAngles(luminaire, u, gamma, c);
    projectedArea = ProjectedLuminousArea(*luminaire.photometry, PhotometricDirection(luminaire, u));
    return Photometry::IntensityAt(*luminaire.photometry, gamma, c) * luminaire.fluxFactor;
}

double IntensityAndAreaTowardEye(const Luminaire& luminaire, Point3D eye, double& projectedArea) {
    const Photometry::IesPhotometry piece = PiecePhotometry(luminaire);
    return PreparedIntensityAndArea(PrepareLuminaire(luminaire, piece), eye, projectedArea);
}

double UgrGlareSum(const ObserverPoint& observer, const std::vector<PreparedLuminaire>& luminaires,
                   const UgrOptions& options, UgrObserverResult& result) {
    const double h = std::hypot(observer.dirX, observer.dirY);
    if (!(h > 0.0)) {
        return 0.0;
    }
    const Point3D v{observer.dirX / h, observer.dirY / h, 0.0};
    const Point3D eye{observer.x, observer.y, observer.z};
    double sum = 0.0;
    for (const PreparedLuminaire& luminaire : luminaires) {
        const Point3D d{luminaire.centre.x - eye.x, luminaire.centre.y - eye.y, luminaire.centre.z - eye.z};
        const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(r > 0.0)) {
            continue;
        }
        const Point3D u{d.x / r, d.y / r, d.z / r};
        const double forward = u.x * v.x + u.y * v.y;
        const double lateral = u.x * v.y - u.y * v.x;
        const double up = u.z;
        if (forward <= 0.0 || up <= 0.0) {
            continue;
        }
        if (options.limitToFieldOfView && (up > 1.9 * forward || std::abs(lateral) > 3.0 * forward)) {
            ++result.outsideField;
            continue;
        }
        double A = 0.0;
        const double I = PreparedIntensityAndArea(luminaire, eye, A);
        if (!(A > 0.0)) {
            ++result.withoutArea;
            continue;
        }
        if (!(I > 0.0)) {
            continue;
        }
        const double omega = A / (r * r);
        const double L = I / A;
        const double sigma = std::acos(std::clamp(forward, -1.0, 1.0)) * kDegrees;
        const double tau = std::atan2(std::abs(lateral), up) * kDegrees;
        const double p = GuthPositionIndex(tau, sigma);
        double term = 0.0;
        if (options.smallSourceRule && A < kSmallSourceArea) {
            ++result.smallSources;
            term = 200.0 * I * I / (r * r * p * p);
        } else {
            term = L * L * omega / (p * p);
        }
        sum += term;
        ++result.counted;
        if (omega > 1.0) {
            ++result.sourcesAboveOneSteradian;
        }
    }
    return sum;
}

void FinishUgr(UgrObserverResult& result, double glareSum, double indirectIlluminance) {
    result.backgroundLuminance = indirectIlluminance / kPi;
    if (!(result.backgroundLuminance > 0.0)) {
        return;
    }
    result.valid = true;
    result.ugr = glareSum > 0.0 ? 8.0 * std::log10(0.25 / result.backgroundLuminance * glareSum) : 0.0;
}

UgrObserverResult ComputeUgrAtObserver(const ObserverPoint& observer, const std::vector<Luminaire>& luminaires,
                                       double indirectIlluminance, const UgrOptions& options) {
    UgrObserverResult result;
    if (!(std::hypot(observer.dirX, observer.dirY) > 0.0)) {
        return result;
    }
    std::vector<Photometry::IesPhotometry> pieces;
    pieces.reserve(luminaires.size());
    std::vector<PreparedLuminaire> prepared;
    prepared.reserve(luminaires.size());
    for (const Luminaire& luminaire : luminaires) {
        pieces.push_back(PiecePhotometry(luminaire));
        prepared.push_back(PrepareLuminaire(luminaire, pieces.back()));
    }
    const double sum = UgrGlareSum(observer, prepared, options, result);
    FinishUgr(result, sum, indirectIlluminance);
    return result;
}

namespace {

// The luminance a luminaire at full output shows at 65, 75 and 85 degrees from the nadir, every 15 degrees around.
struct CutoffScan {
    double luminance = 0.0; // the highest
    double gamma = 0.0;     // where it was first reached
    double azimuth = 0.0;
    bool opening = false; // some direction saw a luminous area
};

CutoffScan ScanAboveCutoff(const Luminaire& luminaire) {
    Luminaire full = luminaire;
    full.dimming = 1.0;
    const Photometry::IesPhotometry piece = PiecePhotometry(full);
    const PreparedLuminaire prepared = PrepareLuminaire(full, piece);
    const Point3D c = prepared.centre;
    const double a0 = full.rotation * kDegrees + full.settings.c0Rotation;
    CutoffScan scan;
    for (const double g : {65.0, 75.0, 85.0}) {
        for (int step = 0; step < 24; ++step) {
            const double az = 15.0 * step;
            const double a = (a0 + az) / kDegrees;
            const double gr = g / kDegrees;
            const Point3D eye{c.x + std::cos(a) * std::sin(gr), c.y + std::sin(a) * std::sin(gr), c.z - std::cos(gr)};
            double A = 0.0;
            const double I = PreparedIntensityAndArea(prepared, eye, A);
            scan.opening = scan.opening || A > 0.0;
            if (A > 0.0 && I / A > scan.luminance) {
                scan.luminance = I / A;
                scan.gamma = g;
                scan.azimuth = az;
            }
        }
    }
    return scan;
}

// Some light below the horizontal of the world, at full output: every whole degree from the nadir to 89, every 5
// degrees around.
bool SendsLightDownward(const Luminaire& luminaire) {
    Luminaire full = luminaire;
    full.dimming = 1.0;
    const Photometry::IesPhotometry piece = PiecePhotometry(full);
    const PreparedLuminaire prepared = PrepareLuminaire(full, piece);
    const Point3D c = prepared.centre;
    for (int g = 0; g < 90; ++g) {
        const double gr = g / kDegrees;
        for (int step = 0; step < 72; ++step) {
            const double a = 5.0 * step / kDegrees;
            const Point3D toward{c.x + std::cos(a) * std::sin(gr), c.y + std::sin(a) * std::sin(gr),
                                 c.z - std::cos(gr)};
            if (PreparedIntensityToward(prepared, toward) > 0.0)
                return true;
        }
    }
    return false;
}

} // namespace

double MaxLuminanceAboveCutoff(const Luminaire& luminaire, double* gamma, double* azimuth) {
    const CutoffScan scan = ScanAboveCutoff(luminaire);
    if (scan.luminance > 0.0) {
        if (gamma != nullptr) {
            *gamma = scan.gamma;
        }
        if (azimuth != nullptr) {
            *azimuth = scan.azimuth;
        }
    }
    return scan.luminance;
}

NoLuminanceReason WhyNoLuminanceAboveCutoff(const Luminaire& luminaire) {
    const CutoffScan scan = ScanAboveCutoff(luminaire);
    if (scan.luminance > 0.0)
        return NoLuminanceReason::None;
    if (!scan.opening)
        return NoLuminanceReason::NoOpening;
    if (luminaire.photometry.photometricType != 1)
        return NoLuminanceReason::NotTypeC;
    Luminaire full = luminaire;
    full.dimming = 1.0;
    const CalculationLuminaire calculation(full);
    if (!(Photometry::TotalLuminousFlux(calculation.photometry) * calculation.fluxFactor > 0.0))
        return NoLuminanceReason::NoLight;
    return SendsLightDownward(full) ? NoLuminanceReason::NoLightAtCutoff : NoLuminanceReason::NoLightDownward;
}

double UpwardLightFraction(const Photometry::IesPhotometry& photometry) {
    double total = 0.0;
    double upward = 0.0;
    for (int g = 0; g < 180; ++g) {
        const double gamma = g + 0.5;
        const double s = std::sin(gamma / kDegrees);
        for (int c = 0; c < 360; ++c) {
            const double term = Photometry::IntensityAt(photometry, gamma, c) * s;
            total += term;
            if (gamma > 90.0) {
                upward += term;
            }
        }
    }
    return total > 0.0 ? upward / total : 0.0;
}

} // namespace Kandelor::Simulation
