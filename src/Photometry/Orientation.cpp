#include "Photometry/Orientation.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Photometry {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

double Length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void AddOpenings(const IesPhotometry& photometry, const Vector3& c0, const Matrix3& m, PreviewGeometry& geometry) {
    double f = UnitsToMetres(photometry.unitsType);
    double hl = std::fabs(photometry.length) * f / 2.0;
    double hw = std::fabs(photometry.width) * f / 2.0;
    double hh = std::fabs(photometry.height) * f / 2.0;
    bool circular = photometry.width < 0.0 || photometry.length < 0.0;
    if (hl == 0.0 && hw == 0.0)
        return;
    std::vector<double> levels{-hh};
    if (hh > 0.0)
        levels.push_back(hh);
    for (double z : levels) {
        Polyline3 outline;
        if (circular) {
            double r = std::max(hw, hl);
            for (int k = 0; k <= 24; ++k) {
                double a = 15.0 * k * kDegreesToRadians;
                outline.push_back(PlaceLuminairePoint(c0, m, {r * std::cos(a), r * std::sin(a), z}));
            }
        } else {
            const Vector3 corners[] = {{-hl, -hw, z}, {hl, -hw, z}, {hl, hw, z}, {-hl, hw, z}, {-hl, -hw, z}};
            for (const Vector3& p : corners)
                outline.push_back(PlaceLuminairePoint(c0, m, p));
        }
        geometry.openings.push_back(std::move(outline));
    }
    if (!circular && hh > 0.0)
        for (double x : {-hl, hl})
            for (double y : {-hw, hw})
                geometry.openings.push_back(
                    {PlaceLuminairePoint(c0, m, {x, y, -hh}), PlaceLuminairePoint(c0, m, {x, y, hh})});
}

} // namespace

Matrix3 RotationZ(double angle) {
    double c = std::cos(angle * kDegreesToRadians);
    double s = std::sin(angle * kDegreesToRadians);
    return {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

Matrix3 RotationY(double angle) {
    double c = std::cos(angle * kDegreesToRadians);
    double s = std::sin(angle * kDegreesToRadians);
    return {{{c, 0.0, s}, {0.0, 1.0, 0.0}, {-s, 0.0, c}}};
}

Matrix3 MultiplyMatrices(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Vector3 MultiplyMatrixVector(const Matrix3& m, const Vector3& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Vector3 MultiplyTransposedMatrixVector(const Matrix3& m, const Vector3& v) {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vector3 AddScaledVector(const Vector3& a, const Vector3& b, double t) {
    return {a.x + t * b.x, a.y + t * b.y, a.z + t * b.z};
}

Vector3 PhotometricCentre(const LuminaireSettings& settings) {
    return {settings.centerX, settings.centerY, settings.centerZ};
}

Vector3 PlaceLuminairePoint(const Vector3& centre, const Matrix3& m, const Vector3& v) {
    return AddScaledVector(centre, MultiplyMatrixVector(m, v), 1.0);
}

Matrix3 OrientationMatrix(const LuminaireSettings& settings) {
    return MultiplyMatrices(MultiplyMatrices(RotationZ(settings.tiltDirection), RotationY(-settings.tiltAngle)),
                            RotationZ(settings.c0Rotation - settings.tiltDirection));
}

void DirectionToAngles(const Matrix3& m, const Vector3& direction, double& gamma, double& c) {
    Vector3 v = MultiplyTransposedMatrixVector(m, direction);
    double length = Length(v);
    if (!(length > 0.0)) {
        gamma = 0.0;
        c = 0.0;
        return;
    }
    gamma = std::acos(std::clamp(-v.z / length, -1.0, 1.0)) / kDegreesToRadians;
    c = std::atan2(v.y, v.x) / kDegreesToRadians;
    if (c < 0.0)
        c += 360.0;
}

double AverageIntensityAt(const IesPhotometry& photometry, double gamma) {
    double sum = 0.0;
    for (int k = 0; k < 36; ++k)
        sum += IntensityAt(photometry, gamma, 10.0 * k);
    return sum / 36.0;
}

double BeamHalfAngle(const IesPhotometry& photometry) {
    double i0 = AverageIntensityAt(photometry, 0.0);
    if (i0 <= 0.0)
        return 45.0;
    double half = i0 / 2.0;
    double previous = i0;
    for (int g = 1; g <= 90; ++g) {
        double ig = AverageIntensityAt(photometry, g);
        if (ig <= half) {
            if (previous - ig <= 0.0)
                return g;
            return (g - 1) + (previous - half) / (previous - ig);
        }
        previous = ig;
    }
    return 45.0;
}

double PlanAngle(std::int32_t code, double angle) {
    double a = std::fmod((code == 1 ? 90.0 : 0.0) - angle, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

double OpeningHalfExtent(const IesPhotometry& photometry, std::int32_t code, double angle) {
    double f = UnitsToMetres(photometry.unitsType);
    double w = std::fabs(photometry.width) * f;
    double l = std::fabs(photometry.length) * f;
    double x = PlanAngle(code, angle) * kDegreesToRadians;
    if (photometry.width >= 0.0 && photometry.length >= 0.0)
        return (std::fabs(std::sin(x)) * w + std::fabs(std::cos(x)) * l) / 2.0;
    return std::max(w, l) / 2.0;
}

PreviewGeometry BuildPreviewGeometry(const IesPhotometry& photometry, const LuminaireSettings& settings,
                                     std::int32_t view, double size) {
    PreviewGeometry geometry;
    Matrix3 m = OrientationMatrix(settings);
    Vector3 c0 = PhotometricCentre(settings);
    double peak = PeakIntensity(photometry);

    if (peak > 0.0 && size > 0.0) {
        Polyline3 curve;
        double beam = 0.0;
        if (view == 2)
            beam = geometry.beamHalfAngle = BeamHalfAngle(photometry);
        for (int step = 0; 2.5 * step <= 360.000000001; ++step) {
            double a = 2.5 * step;
            double ar = a * kDegreesToRadians;
            if (view == 2) {
                double br = beam * kDegreesToRadians;
                Vector3 w =
                    MultiplyMatrixVector(m, {std::cos(ar) * std::sin(br), std::sin(ar) * std::sin(br), -std::cos(br)});
                double r = std::hypot(w.x, w.y);
                if (r < 1e-9)
                    continue;
                double k = IntensityAt(photometry, beam, a) / peak * size;
                curve.push_back({c0.x + w.x / r * k, c0.y + w.y / r * k, c0.z});
            } else {
                Vector3 d =
                    view == 0 ? Vector3{std::sin(ar), 0.0, -std::cos(ar)} : Vector3{0.0, std::sin(ar), -std::cos(ar)};
                double gamma = 0.0;
                double c = 0.0;
                DirectionToAngles(m, d, gamma, c);
                curve.push_back(AddScaledVector(c0, d, IntensityAt(photometry, gamma, c) / peak * size));
            }
        }
        if (curve.size() > 1)
            geometry.curves.push_back(std::move(curve));
    }

    AddOpenings(photometry, c0, m, geometry);

    double t = std::max(0.005, 0.15 * size);
    if (view == 2) {
        geometry.marks.push_back({{c0.x - t, c0.y, c0.z}, {c0.x + t, c0.y, c0.z}});
        geometry.marks.push_back({{c0.x, c0.y - t, c0.z}, {c0.x, c0.y + t, c0.z}});
    } else {
        Vector3 e = view == 0 ? Vector3{1.0, 0.0, 0.0} : Vector3{0.0, 1.0, 0.0};
        geometry.marks.push_back({AddScaledVector(c0, e, -t), AddScaledVector(c0, e, t)});
        geometry.marks.push_back({{c0.x, c0.y, c0.z - t}, {c0.x, c0.y, c0.z + t}});
    }
    geometry.marks.push_back({c0, AddScaledVector(c0, MultiplyMatrixVector(m, {0.0, 0.0, -1.0}), size / 2.0)});

    if (view == 2) {
        Vector3 d = MultiplyMatrixVector(m, {1.0, 0.0, 0.0});
        double r = std::hypot(d.x, d.y);
        if (r > 1e-9) {
            double ux = d.x / r;
            double uy = d.y / r;
            double l = 0.9 * size;
            Vector3 tip{c0.x + l * ux, c0.y + l * uy, c0.z};
            double h = 0.12 * l;
            Vector3 base{tip.x - h * ux, tip.y - h * uy, c0.z};
            Vector3 p1{base.x + 0.6 * h * -uy, base.y + 0.6 * h * ux, c0.z};
            Vector3 p2{base.x - 0.6 * h * -uy, base.y - 0.6 * h * ux, c0.z};
            geometry.arrows.push_back({c0, tip});
            geometry.arrows.push_back({p1, tip, p2});
        }
    }
    return geometry;
}

} // namespace Kandelor::Photometry
