#pragma once
// A placed linear luminaire expanded into pieces of its IES file's measured length, each a luminaire of its own.

#include "LightSources/LinearParameters.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <vector>

namespace Kandelor::Photometry {

// Pieces in path order; empty when the path yields none. A `spacing` (m) above the measured length cuts longer
// pieces: a list of the strip's metres along its path needs no piece per measured length.
std::vector<Simulation::Luminaire> SplitLinearLuminaire(const Simulation::Luminaire& luminaire,
                                                        const std::vector<Simulation::Point2D>& path,
                                                        const LinearParameters& parameters, double spacing = 0.0);
void LinearMountingOffset(const LinearParameters& parameters, double& side, double& height);
LuminaireSettings LinearPieceSettings(const Simulation::LinearPiece& measured, const LinearParameters& parameters,
                                      double segmentAngle, const LuminaireSettings& base);

} // namespace Kandelor::Photometry
