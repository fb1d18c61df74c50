#include "Analysis/AnalysisLuminaire.hpp"

#include <cmath>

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

} // namespace

CalculationLuminaire::CalculationLuminaire(const Luminaire& source)
    : luminaire(source), photometry(PiecePhotometry(source)),
      fluxFactor(LuminaireFluxFactor(source.photometry) * source.dimming), centre(PhotometricCentre(source)) {}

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
    prepared.fluxFactor = LuminaireFluxFactor(luminaire.photometry) * luminaire.dimming;
    prepared.centre = PhotometricCentre(luminaire);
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
