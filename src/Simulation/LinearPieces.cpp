#include "Simulation/LinearPieces.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kandelor::Photometry {

void LinearMountingOffset(const LinearParameters& parameters, double& side, double& height) {
    side = 0.0;
    height = 0.0;
    if (parameters.mounting == 1) {
        height = parameters.profileHeight;
    } else if (parameters.mounting == 2) {
        side = parameters.profileWidth / 2;
        height = parameters.profileHeight / 2;
    }
}

LuminaireSettings LinearPieceSettings(const Simulation::LinearPiece& measured, const LinearParameters& parameters,
                                      double segmentAngle, const LuminaireSettings& base) {
    LuminaireSettings settings = base;
    settings.tiltDirection = segmentAngle;
    settings.tiltAngle = 0.0;
    settings.c0Rotation = segmentAngle - (measured.lengthSide ? 0.0 : 90.0);
    if (parameters.mounting == 1) {
        settings.tiltAngle = 180.0;
    } else if (parameters.mounting == 2) {
        settings.tiltAngle = parameters.tilt;
        settings.tiltDirection = segmentAngle + (parameters.lightLeft ? 90.0 : -90.0);
    }
    return settings;
}

std::vector<Simulation::Luminaire> SplitLinearLuminaire(const Simulation::Luminaire& luminaire,
                                                        const std::vector<Simulation::Point2D>& path,
                                                        const LinearParameters& parameters, double spacing) {
    const Simulation::LinearPiece measured = LinearMeasuredPiece(luminaire.photometry);
    spacing = std::max(spacing, measured.length);
    double side = 0.0, height = 0.0;
    LinearMountingOffset(parameters, side, height);
    const double s = parameters.lightLeft ? side : -side;
    std::vector<Simulation::Luminaire> pieces;
    int number = 0;
    for (const PathPiece& piece : ResamplePolyline(path, spacing, 0.01)) {
        Simulation::Luminaire copy = luminaire;
        copy.name = luminaire.name + "_p" + std::to_string(++number);
        const double angle = std::atan2(piece.dirY, piece.dirX) * 180.0 / std::numbers::pi;
        copy.settings = LinearPieceSettings(measured, parameters, angle, luminaire.settings);
        copy.settings.centerX = piece.x - s * piece.dirY;
        copy.settings.centerY = piece.y + s * piece.dirX;
        copy.settings.centerZ = height;
        copy.lengthFactor = piece.length / measured.length;
        copy.pieceLength = piece.length;
        pieces.push_back(std::move(copy));
    }
    return pieces;
}

} // namespace Kandelor::Photometry
