#pragma once
// A placed linear luminaire expanded into pieces of its IES file's measured length, each a luminaire of its own.

#include "LightSources/LinearParameters.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <vector>

namespace Kandelor::Photometry {

// Pieces in path order; empty when the path yields none.
std::vector<Simulation::Luminaire> SplitLinearLuminaire(const Simulation::Luminaire& luminaire,
                                                        const std::vector<Simulation::Point2D>& path,
                                                        const LinearParameters& parameters);
void LinearMountingOffset(const LinearParameters& parameters, double& side, double& height);
LuminaireSettings LinearPieceSettings(const Simulation::LinearPiece& measured, const LinearParameters& parameters,
                                      double segmentAngle, const LuminaireSettings& base);

} // namespace Kandelor::Photometry
