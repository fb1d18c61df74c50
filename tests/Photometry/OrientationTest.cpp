#include "Photometry/Orientation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace Kandelor::Photometry;

namespace {

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

IesPhotometry Rotational(const std::function<double(double)>& intensity, int last = 180) {
    IesPhotometry p;
    p.horizontalAngles = {0};
    p.candela.emplace_back();
    for (int g = 0; g <= last; ++g) {
        p.verticalAngles.push_back(g);
        p.candela[0].push_back(intensity(g));
    }
    return p;
}

double Cosine(double g) {
    return std::max(0.0, std::cos(Radians(g)));
}

void ExpectVector(const Vector3& v, double x, double y, double z, double tolerance = 1e-12) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(Orientation, Matrices) {
    Matrix3 z = RotationZ(90);
    ExpectVector(MultiplyMatrixVector(z, {1, 0, 0}), 0, 1, 0);
    ExpectVector(MultiplyTransposedMatrixVector(z, {0, 1, 0}), 1, 0, 0);
    ExpectVector(MultiplyMatrixVector(RotationY(90), {1, 0, 0}), 0, 0, -1);
    ExpectVector(MultiplyMatrixVector(MultiplyMatrices(RotationZ(90), RotationY(90)), {0, 0, 1}), 0, 1, 0);
    ExpectVector(AddScaledVector({1, 2, 3}, {1, -1, 2}, 0.5), 1.5, 1.5, 4);

    LuminaireSettings plain;
    plain.c0Rotation = 30;
    Matrix3 m = OrientationMatrix(plain);
    ExpectVector(MultiplyMatrixVector(m, {1, 0, 0}), std::cos(Radians(30)), std::sin(Radians(30)), 0);
    ExpectVector(MultiplyMatrixVector(m, {0, 0, -1}), 0, 0, -1);

    LuminaireSettings tilted;
    tilted.tiltAngle = 20;
    tilted.tiltDirection = 90;
    Vector3 nadir = MultiplyMatrixVector(OrientationMatrix(tilted), {0, 0, -1});
    ExpectVector(nadir, 0, std::sin(Radians(20)), -std::cos(Radians(20)));
    // Tilt towards +x with the C0 plane turned by 90: C0 still points along +y in plan.
    LuminaireSettings aimed;
    aimed.tiltAngle = 30;
    aimed.tiltDirection = 0;
    aimed.c0Rotation = 90;
    Matrix3 a = OrientationMatrix(aimed);
    ExpectVector(MultiplyMatrixVector(a, {0, 0, -1}), std::sin(Radians(30)), 0, -std::cos(Radians(30)));
    ExpectVector(MultiplyMatrixVector(a, {1, 0, 0}), 0, 1, 0);
    // Orthonormal.
    Matrix3 product = MultiplyMatrices(a, RotationZ(0));
    for (int i = 0; i < 3; ++i) {
        Vector3 e{i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
        Vector3 back = MultiplyTransposedMatrixVector(product, MultiplyMatrixVector(product, e));
        ExpectVector(back, e.x, e.y, e.z);
    }
}

TEST(Orientation, DirectionToAngles) {
    LuminaireSettings s;
    s.c0Rotation = 30;
    Matrix3 m = OrientationMatrix(s);
    double gamma = -1;
    double c = -1;
    DirectionToAngles(m, {std::cos(Radians(30)), std::sin(Radians(30)), 0}, gamma, c);
    EXPECT_NEAR(gamma, 90, 1e-9);
    EXPECT_NEAR(std::fmod(c + 1.0, 360.0) - 1.0, 0, 1e-9);
    DirectionToAngles(m, {0, 0, -2}, gamma, c);
    EXPECT_NEAR(gamma, 0, 1e-9);
    DirectionToAngles(m, {0, 0, 5}, gamma, c);
    EXPECT_NEAR(gamma, 180, 1e-9);
    DirectionToAngles(RotationZ(0), {0, -1, -1}, gamma, c);
    EXPECT_NEAR(gamma, 45, 1e-9);
    EXPECT_NEAR(c, 270, 1e-9);
    DirectionToAngles(m, {0, 0, 0}, gamma, c);
    EXPECT_EQ(gamma, 0.0);
    EXPECT_EQ(c, 0.0);
    // The tilted nadir is gamma 0.
    LuminaireSettings t;
    t.tiltAngle = 20;
    t.tiltDirection = 90;
    DirectionToAngles(OrientationMatrix(t), {0, std::sin(Radians(20)), -std::cos(Radians(20))}, gamma, c);
    EXPECT_NEAR(gamma, 0, 1e-6);
}

TEST(Orientation, BeamHalfAngle) {
    EXPECT_NEAR(BeamHalfAngle(Rotational(Cosine)), 60, 1e-6);
    EXPECT_NEAR(BeamHalfAngle(Rotational([](double g) { return std::pow(Cosine(g), 2); })), 45, 1e-6);
    // cos^4: half value at arccos(0.5^(1/4)), found by linear interpolation between whole degrees.
    EXPECT_NEAR(BeamHalfAngle(Rotational([](double g) { return std::pow(Cosine(g), 4); })),
                std::acos(std::pow(0.5, 0.25)) * 180 / std::numbers::pi, 0.01);
    EXPECT_EQ(BeamHalfAngle(Rotational([](double) { return 100.0; })), 45.0);
    EXPECT_EQ(BeamHalfAngle(Rotational([](double g) { return g == 0 ? 0.0 : 100.0; })), 45.0);
    IesPhotometry typeB = Rotational(Cosine);
    typeB.photometricType = 2;
    EXPECT_EQ(BeamHalfAngle(typeB), 45.0);
    // A step straight to zero gives the whole degree.
    EXPECT_EQ(BeamHalfAngle(Rotational([](double g) { return g < 7 ? 100.0 : 0.0; })), 7.0 - 1.0 + 0.5);
    EXPECT_NEAR(AverageIntensityAt(Rotational(Cosine), 60), 0.5, 1e-12);
}

TEST(Orientation, OpeningHalfExtent) {
    IesPhotometry p;
    p.unitsType = 1;
    p.width = 2;
    p.length = 2;
    EXPECT_NEAR(OpeningHalfExtent(p, 0, 0), 0.3048, 1e-12);
    EXPECT_NEAR(OpeningHalfExtent(p, 1, 0), 0.3048, 1e-12);
    p.unitsType = 2;
    p.width = 0.2;
    p.length = 1.0;
    EXPECT_NEAR(OpeningHalfExtent(p, 0, 0), 0.5, 1e-12); // along the length
    EXPECT_NEAR(OpeningHalfExtent(p, 1, 0), 0.1, 1e-12); // code 1 turns by 90
    EXPECT_NEAR(OpeningHalfExtent(p, 0, 30), (0.5 * 0.2 + std::cos(Radians(30)) * 1.0) / 2, 1e-12);
    p.width = -0.2;
    p.length = 0;
    EXPECT_NEAR(OpeningHalfExtent(p, 0, 45), 0.1, 1e-12);
    EXPECT_NEAR(PlanAngle(1, 30), 60, 1e-12);
    EXPECT_NEAR(PlanAngle(0, 30), 330, 1e-12);
    EXPECT_NEAR(PlanAngle(0, -400), 40, 1e-12);
}

TEST(Orientation, PreviewElevations) {
    IesPhotometry p = Rotational(Cosine, 90);
    LuminaireSettings s;
    s.centerX = 1;
    s.centerY = 2;
    s.centerZ = 3;
    for (int view : {0, 1}) {
        PreviewGeometry g = BuildPreviewGeometry(p, s, view, 0.5);
        ASSERT_EQ(g.curves.size(), 1u);
        const Polyline3& curve = g.curves[0];
        ASSERT_EQ(curve.size(), 145u);
        ExpectVector(curve[0], 1, 2, 2.5);
        // 60 degrees off nadir: half the peak.
        Vector3 at60 = curve[24];
        double sideways = view == 0 ? at60.x - 1 : at60.y - 2;
        EXPECT_NEAR(sideways, std::sin(Radians(60)) * 0.25, 1e-12);
        EXPECT_NEAR(at60.z - 3, -std::cos(Radians(60)) * 0.25, 1e-12);
        ExpectVector(curve[72], 1, 2, 3); // straight up: nothing above 90
        EXPECT_EQ(g.beamHalfAngle, 0.0);
        EXPECT_TRUE(g.arrows.empty());
        ASSERT_EQ(g.marks.size(), 3u);
        double t = 0.075;
        ExpectVector(g.marks[0][0], view == 0 ? 1 - t : 1, view == 1 ? 2 - t : 2, 3);
        ExpectVector(g.marks[1][1], 1, 2, 3 + t);
        ExpectVector(g.marks[2][1], 1, 2, 2.75);
        EXPECT_TRUE(g.openings.empty());
    }
}

TEST(Orientation, PreviewPlan) {
    IesPhotometry p = Rotational(Cosine, 90);
    LuminaireSettings s;
    s.c0Rotation = 90;
    PreviewGeometry g = BuildPreviewGeometry(p, s, 2, 1.0);
    EXPECT_NEAR(g.beamHalfAngle, 60, 1e-6);
    ASSERT_EQ(g.curves.size(), 1u);
    for (const Vector3& point : g.curves[0])
        EXPECT_NEAR(std::hypot(point.x, point.y), 0.5, 1e-6);
    ASSERT_EQ(g.arrows.size(), 2u);
    ExpectVector(g.arrows[0][1], 0, 0.9, 0);
    ExpectVector(g.arrows[1][1], 0, 0.9, 0);
    double h = 0.12 * 0.9;
    ExpectVector(g.arrows[1][0], -0.6 * h, 0.9 - h, 0);
    ExpectVector(g.arrows[1][2], 0.6 * h, 0.9 - h, 0);
    ASSERT_EQ(g.marks.size(), 3u);
    ExpectVector(g.marks[0][0], -0.15, 0, 0);
    ExpectVector(g.marks[1][1], 0, 0.15, 0);

    // C0 axis vertical: no arrow.
    LuminaireSettings up;
    up.tiltAngle = 90;
    up.tiltDirection = 40;
    up.c0Rotation = 40;
    EXPECT_TRUE(BuildPreviewGeometry(p, up, 2, 1.0).arrows.empty());
}

TEST(Orientation, PreviewWithoutLightStillShowsOpeningAndMarks) {
    IesPhotometry p = Rotational([](double) { return 0.0; }, 90);
    p.width = 0.4;
    p.length = 0.6;
    p.height = 0.1;
    PreviewGeometry g = BuildPreviewGeometry(p, LuminaireSettings{}, 2, 0.3);
    EXPECT_TRUE(g.curves.empty());
    EXPECT_EQ(g.beamHalfAngle, 0.0);
    EXPECT_EQ(g.arrows.size(), 2u);
    EXPECT_EQ(g.marks.size(), 3u);
    ASSERT_EQ(g.openings.size(), 6u); // two outlines and four vertical edges
    ASSERT_EQ(g.openings[0].size(), 5u);
    ExpectVector(g.openings[0][0], -0.3, -0.2, -0.05);
    ExpectVector(g.openings[1][2], 0.3, 0.2, 0.05);
    ExpectVector(g.openings[2][0], -0.3, -0.2, -0.05);
    ExpectVector(g.openings[5][1], 0.3, 0.2, 0.05);
}

TEST(Orientation, CircularOpenings) {
    IesPhotometry p = Rotational(Cosine, 90);
    p.width = -0.2;
    p.length = 0;
    PreviewGeometry flat = BuildPreviewGeometry(p, LuminaireSettings{}, 0, 0.3);
    ASSERT_EQ(flat.openings.size(), 1u);
    ASSERT_EQ(flat.openings[0].size(), 25u);
    for (const Vector3& point : flat.openings[0]) {
        EXPECT_NEAR(std::hypot(point.x, point.y), 0.1, 1e-12);
        EXPECT_EQ(point.z, 0.0);
    }
    p.height = 0.05;
    PreviewGeometry tall = BuildPreviewGeometry(p, LuminaireSettings{}, 0, 0.3);
    ASSERT_EQ(tall.openings.size(), 2u);
    EXPECT_NEAR(tall.openings[1][0].z, 0.025, 1e-12);
    // Rectangular opening given in feet, turned with the luminaire.
    IesPhotometry feet = Rotational(Cosine, 90);
    feet.unitsType = 1;
    feet.width = 1;
    feet.length = 2;
    LuminaireSettings turned;
    turned.c0Rotation = 90;
    PreviewGeometry g = BuildPreviewGeometry(feet, turned, 2, 0.3);
    ASSERT_EQ(g.openings.size(), 1u);
    ExpectVector(g.openings[0][0], 0.1524, -0.3048, 0);
}
