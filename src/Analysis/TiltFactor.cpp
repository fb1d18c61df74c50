#include "Analysis/TiltFactor.hpp"

#include <algorithm>
#include <cmath>

#include "Photometry/ConverterShape.hpp"
#include "Photometry/PhotometryRange.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;
// tilt.cal's FTINY: below this square the world's y axis counts as lying along the luminaire's x axis.
constexpr double kRadianceTiny = 1e-7;

// rayinit.cal's tri(n, d): n folded into 0..d, mirrored at every multiple of d.
double Tri(double n, double d) {
    const double m = n - d;
    return std::abs(d - (m - std::floor(m / (2.0 * d)) * 2.0 * d));
}

double Asin(double x) {
    return std::asin(std::clamp(x, -1.0, 1.0)) * kDegrees;
}

bool Included(const Photometry::IesPhotometry& photometry) {
    return photometry.tiltMode == 1 && !photometry.tiltAngles.empty() &&
           photometry.tiltFactors.size() == photometry.tiltAngles.size();
}

} // namespace

double TiltReadingAngle(const Photometry::IesPhotometry& photometry, Point3D worldUp, Point3D worldY) {
    double angle = 0.0;
    if (photometry.tiltGeometry == 2 || photometry.tiltGeometry == 3) {
        const double jy = photometry.tiltGeometry == 3 ? worldY.y : -worldY.x;
        const double jz = worldY.z;
        angle = jy * jy > kRadianceTiny ? Asin(jy / std::sqrt(jy * jy + jz * jz)) : 0.0;
    } else {
        angle = std::acos(std::clamp(worldUp.z, -1.0, 1.0)) * kDegrees;
    }
    const std::vector<double>& angles = photometry.tiltAngles;
    if (!angles.empty() && angles.back() <= 90.0 + Photometry::kAngleTolerance)
        angle = Tri(angle, 90.0);
    return angle;
}

double TiltFactorAt(const Photometry::IesPhotometry& photometry, double angle) {
    if (!Included(photometry))
        return 1.0;
    const std::vector<double>& a = photometry.tiltAngles;
    const std::vector<double>& y = photometry.tiltFactors;
    const std::size_t n = a.size();
    if (n == 1)
        return y.front();
    std::size_t i = 0;
    while (i + 2 < n && angle >= a[i + 1])
        ++i;
    const double span = a[i + 1] - a[i];
    // x counts steps of the table from its first angle, as Radiance's data tables index their values.
    const double x = double(i) + (span > 0.0 ? (angle - a[i]) / span : 0.0);
    const double y0 = y[i];
    const double y1 = y[i + 1];
    if (x > double(i) + 2.0)
        return (2.0 * y1 - y0) / (x - double(i + 1));
    if (x < double(i) - 1.0)
        return (2.0 * y0 - y1) / (double(i) - x);
    return y0 * (double(i + 1) - x) + y1 * (x - double(i));
}

std::string TiltReadingProblem(const Photometry::IesPhotometry& photometry, const std::string& reader) {
    if (photometry.tiltMode == 0)
        return {};
    if (photometry.tiltMode != 1)
        return "kdTiltMode: " + std::to_string(photometry.tiltMode) + ", fatores de TILT num arquivo externo, que " +
               reader + " nao le";
    // The converter's own rule for TILT data, asked of a photometry that holds nothing else it could refuse.
    Photometry::IesPhotometry tilt;
    tilt.tiltMode = photometry.tiltMode;
    tilt.tiltGeometry = photometry.tiltGeometry;
    tilt.tiltAngles = photometry.tiltAngles;
    tilt.tiltFactors = photometry.tiltFactors;
    if (tilt.tiltFactors.size() != tilt.tiltAngles.size())
        return std::string(Photometry::kContractFieldNames.tiltFactors) + ": " +
               std::to_string(tilt.tiltFactors.size()) + " fator(es) para " + std::to_string(tilt.tiltAngles.size()) +
               " angulo(s)";
    return Photometry::ConverterShapeProblem(tilt, Photometry::kContractFieldNames);
}

} // namespace Kandelor::Simulation
