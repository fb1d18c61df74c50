#pragma once

// Where a luminaire's light comes from: its placement in the model, its Radiance conversion and placement
// arguments, and the photometry of a linear piece.

#include <string>
#include <vector>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

Point3D LuminaireToWorld(const Luminaire& luminaire, Point3D local, bool directionOnly);
Point3D PhotometricCentre(const Luminaire& luminaire);
// The photometry of a luminaire or linear piece: candela multiplier and the opening's long side scaled by the
// piece's length factor.
Photometry::IesPhotometry PiecePhotometry(const Luminaire& luminaire);
// A type C photometry whose intensities are zero over one whole hemisphere (90 degrees included) keeps only the
// angles of the other: ies2rad then writes one emitting face instead of two, and the dark face, a light source
// rtrace would weigh at every reflected-light ray, is gone. Other photometries are left as they are.
void DropDarkHemisphere(Photometry::IesPhotometry& photometry);

} // namespace Kandelor::Simulation

namespace Kandelor::Radiance {

// ies2rad: metres, white lamp colour, light scaled by maintenance factor times dimming, output named baseName.
std::vector<std::string> Ies2radArguments(const Simulation::Luminaire& luminaire, const std::string& baseName);
// xform: the converted luminaire (photometric axis down, at the origin) oriented and moved into the model.
std::vector<std::string> LuminaireSceneFiles(const Simulation::Luminaire& luminaire, const std::string& inputFile);
// The light sources that a luminaire, or the scene's luminaires, place: each copy of an array counts.
std::uint64_t LightSourceCount(const Simulation::Luminaire& luminaire);
std::uint64_t LightSourceCount(const Simulation::Scene& scene);
// The rtrace options of quality preset 0, 1 or 2, ending with the octree.
std::vector<std::string> RtracePresetOptions(int preset, const std::string& octree, std::uint64_t lightSources = 0);

} // namespace Kandelor::Radiance
