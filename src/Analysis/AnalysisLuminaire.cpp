#include "Analysis/AnalysisLuminaire.hpp"

#include <cmath>

#include "Analysis/TiltFactor.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Simulation/LuminairePlacement.hpp"

namespace Kandelor::Simulation {

namespace {

Point3D LocalDirection(double cosA, double sinA, bool mirrored, Point3D d) {
    Point3D local{cosA * d.x + sinA * d.y, cosA * d.y - sinA * d.x, d.z};
    if (mirrored) {
        local.x = -local.x;
    }
    return local;
}

// The TILT angle of a luminaire whose axes are prepared: the world's vertical and y axis in its photometric axes.
double PreparedTiltAngle(const PreparedLuminaire& prepared, const Photometry::IesPhotometry& photometry) {
    return TiltReadingAngle(photometry, PhotometricDirection(prepared, {0.0, 0.0, 1.0}),
                            PhotometricDirection(prepared, {0.0, 1.0, 0.0}));
}

double PreparedTiltFactor(const PreparedLuminaire& prepared, const Photometry::IesPhotometry& photometry) {
    return photometry.tiltMode == 1 ? TiltFactorAt(photometry, PreparedTiltAngle(prepared, photometry)) : 1.0;
}

} // namespace

CalculationLuminaire::CalculationLuminaire(const Luminaire& source)
    : luminaire(source), photometry(PiecePhotometry(source)),
      fluxFactor(LuminaireFluxFactor(source.photometry) * source.dimming * LuminaireTiltFactor(source)),
      centre(PhotometricCentre(source)) {}

const Point3D& CalculationLuminaireCentre(const CalculationLuminaire& luminaire) {
    return luminaire.centre;
}

double LuminaireFluxFactor(const Photometry::IesPhotometry& photometry) {
    const double reserved = photometry.futureUse > 0.0 ? photometry.futureUse : 1.0;
    return Photometry::BallastFactorAsRead(photometry) * reserved;
}

Point3D WorldToLuminaireDirection(const Luminaire& luminaire, Point3D direction) {
    return LocalDirection(std::cos(luminaire.rotation), std::sin(luminaire.rotation), luminaire.mirrored, direction);
}

double LuminaireTiltFactor(const Luminaire& luminaire) {
    return PreparedTiltFactor(PrepareLuminaire(luminaire, luminaire.photometry), luminaire.photometry);
}

std::string AnalysisLightProblem(const Luminaire& luminaire, const std::string& reader) {
    const Photometry::IesPhotometry& p = luminaire.photometry;
    if (p.photometricType != 1)
        return reader + " pede uma fotometria tipo C; esta e do tipo " + (p.photometricType == 2 ? "B" : "A");
    if (std::string tilt = TiltReadingProblem(p, reader); !tilt.empty())
        return tilt;
    if (Photometry::TotalLuminousFlux(p) < 0.0)
        return "o fluxo luminoso da fotometria nao pode ser calculado";
    if (const std::string dark = Photometry::NoLightField(p, Photometry::kContractFieldNames); !dark.empty())
        return "a fotometria nao emite luz (" + dark + ")";
    if (!(luminaire.dimming > 0.0))
        return "a luminaria nao emite luz (kdDimming: " + Photometry::FormatNumber(luminaire.dimming) + ")";
    if (p.tiltMode == 1) {
        const double angle = PreparedTiltAngle(PrepareLuminaire(luminaire, p), p);
        if (const double factor = TiltFactorAt(p, angle); !(factor > 0.0))
            return "a luminaria nao emite luz (kdTiltFactors: " + Photometry::FormatNumber(factor) +
                   " no angulo de TILT em que e lida, " + Photometry::FormatNumber(std::round(angle * 10.0) / 10.0) +
                   " graus)";
    }
    return {};
}

double LuminaireIntensityToward(const CalculationLuminaire& luminaire, Point3D point) {
    const PreparedLuminaire prepared = PrepareLuminaire(luminaire.luminaire, luminaire.photometry);
    return PreparedIntensityToward(prepared, point);
}

PreparedLuminaire PrepareLuminaire(const Luminaire& luminaire, const Photometry::IesPhotometry& piecePhotometry) {
    PreparedLuminaire prepared;
    prepared.photometry = &piecePhotometry;
    prepared.orientation = Photometry::OrientationMatrix(luminaire.settings);
    prepared.cosRotation = std::cos(luminaire.rotation);
    prepared.sinRotation = std::sin(luminaire.rotation);
    prepared.mirrored = luminaire.mirrored;
    prepared.centre = PhotometricCentre(luminaire);
    prepared.fluxFactor = LuminaireFluxFactor(luminaire.photometry) * luminaire.dimming *
                          PreparedTiltFactor(prepared, luminaire.photometry);
    return prepared;
}

Point3D PhotometricDirection(const PreparedLuminaire& luminaire, Point3D direction) {
    const Point3D local = LocalDirection(luminaire.cosRotation, luminaire.sinRotation, luminaire.mirrored, direction);
    const Photometry::Vector3 p =
        Photometry::MultiplyTransposedMatrixVector(luminaire.orientation, {local.x, local.y, local.z});
    return {p.x, p.y, p.z};
}

void DirectionAngles(const PreparedLuminaire& luminaire, Point3D direction, double& gamma, double& c) {
    const Point3D local = LocalDirection(luminaire.cosRotation, luminaire.sinRotation, luminaire.mirrored, direction);
    Photometry::DirectionToAngles(luminaire.orientation, {local.x, local.y, local.z}, gamma, c);
}

double PreparedIntensityToward(const PreparedLuminaire& luminaire, Point3D point) {
    const Point3D d{point.x - luminaire.centre.x, point.y - luminaire.centre.y, point.z - luminaire.centre.z};
    const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(r > 0.0)) {
        return 0.0;
    }
    double gamma = 0.0;
    double c = 0.0;
    DirectionAngles(luminaire, {d.x / r, d.y / r, d.z / r}, gamma, c);
    return Photometry::IntensityAt(*luminaire.photometry, gamma, c) * luminaire.fluxFactor;
}

} // namespace Kandelor::Simulation
