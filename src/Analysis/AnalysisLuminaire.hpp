#pragma once

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/Orientation.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// A luminaire prepared for calculation: its piece photometry, flux factor and photometric centre.
struct CalculationLuminaire {
    Luminaire luminaire;
    Photometry::IesPhotometry photometry; // photometry of this piece
    // Ballast times reserved factor of its own photometry, times dimming, times its TILT factor as it hangs.
    double fluxFactor = 1.0;
    Point3D centre; // photometric centre in the world

    CalculationLuminaire() = default;
    explicit CalculationLuminaire(const Luminaire& source);
};

const Point3D& CalculationLuminaireCentre(const CalculationLuminaire& luminaire);

// Ballast factor times the reserved factor after it on the same IES line, each 1 when not above 0.
double LuminaireFluxFactor(const Photometry::IesPhotometry& photometry);

// A world direction in the luminaire's own axes (inverse of its placement, directions only).
Point3D WorldToLuminaireDirection(const Luminaire& luminaire, Point3D direction);

// The TILT factor of the luminaire's light as it hangs (its aiming, turn and mirroring in the world), as the
// calculation applies it (TiltFactor.hpp); 1 without TILT factors.
double LuminaireTiltFactor(const Luminaire& luminaire);

// Why the intensities of this luminaire as it hangs (LuminaireIntensityToward, and everything built on it) are not
// its light, naming the field; `reader` names who reads them in the text ("a estimativa", "a tabela UGR"). Empty when
// they are. The intensities are 0 in every direction for a photometry of type B or A and for one without light (its
// candela values, multiplier or dimming, or its TILT factor as it hangs, at 0), and cannot follow TILT factors the
// calculation does not read.
std::string AnalysisLightProblem(const Luminaire& luminaire, const std::string& reader);

// Intensity (cd) toward a point, flux factor included; 0 at the photometric centre.
double LuminaireIntensityToward(const CalculationLuminaire& luminaire, Point3D point);

// The same luminaire with everything a loop over many points needs computed once. The photometry is referred to,
// not copied, so that many luminaires of one type share it; it must outlive the record.
struct PreparedLuminaire {
    const Photometry::IesPhotometry* photometry = nullptr; // piece photometry
    Photometry::Matrix3 orientation{};
    double cosRotation = 1.0;
    double sinRotation = 0.0;
    bool mirrored = false;
    double fluxFactor = 1.0; // as CalculationLuminaire::fluxFactor, TILT factor included
    Point3D centre;
};

PreparedLuminaire PrepareLuminaire(const Luminaire& luminaire, const Photometry::IesPhotometry& piecePhotometry);
// Photometric angles (degrees) of a world direction; the direction need not be of unit length.
void DirectionAngles(const PreparedLuminaire& luminaire, Point3D direction, double& gamma, double& c);
// The direction in photometric axes (as `Photometry::MultiplyTransposedMatrixVector` of the local direction).
Point3D PhotometricDirection(const PreparedLuminaire& luminaire, Point3D direction);
double PreparedIntensityToward(const PreparedLuminaire& luminaire, Point3D point);

} // namespace Kandelor::Simulation
