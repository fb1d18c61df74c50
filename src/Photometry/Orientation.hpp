#pragma once

// Turning a luminaire's own axes into its part's axes, photometric angles of directions, the beam half angle and
// the line geometry of the photometric preview.

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace Kandelor::Photometry {

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

using Matrix3 = std::array<std::array<double, 3>, 3>; // row-major, acts on column vectors
using Polyline3 = std::vector<Vector3>;

struct PreviewGeometry {
    std::vector<Polyline3> curves;
    std::vector<Polyline3> openings;
    std::vector<Polyline3> marks;
    std::vector<Polyline3> arrows;
    double beamHalfAngle = 0.0;
};

// Preview views: 0 = front (X-Z), 1 = side (Y-Z), 2 = plan.
Matrix3 RotationZ(double angle);
Matrix3 RotationY(double angle);
Matrix3 MultiplyMatrices(const Matrix3& a, const Matrix3& b);
Vector3 MultiplyMatrixVector(const Matrix3& m, const Vector3& v);
Vector3 MultiplyTransposedMatrixVector(const Matrix3& m, const Vector3& v);
Vector3 AddScaledVector(const Vector3& a, const Vector3& b, double t);
Vector3 PhotometricCentre(const LuminaireSettings& settings);
Vector3 PlaceLuminairePoint(const Vector3& centre, const Matrix3& m, const Vector3& v);
Matrix3 OrientationMatrix(const LuminaireSettings& settings);
void DirectionToAngles(const Matrix3& m, const Vector3& direction, double& gamma, double& c);
double AverageIntensityAt(const IesPhotometry& photometry, double gamma);
double BeamHalfAngle(const IesPhotometry& photometry);
double PlanAngle(std::int32_t code, double angle);
double OpeningHalfExtent(const IesPhotometry& photometry, std::int32_t code, double angle);
PreviewGeometry BuildPreviewGeometry(const IesPhotometry& photometry, const LuminaireSettings& settings,
                                     std::int32_t view, double size);

} // namespace Kandelor::Photometry
