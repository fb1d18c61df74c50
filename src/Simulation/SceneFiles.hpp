#pragma once

// The text of the Radiance scene and point files of a run. Lines end with a single line feed; numbers always use a
// point as decimal separator.

#include <string>
#include <vector>

#include "Simulation/PolygonPieces.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Radiance {

std::string WriteMaterials(const Simulation::Scene& scene); // "materials.rad"
// "geometry.rad"; the pieces of the scene's polygons of many vertices are cut here unless given.
std::string WriteGeometry(const Simulation::Scene& scene, const Simulation::ScenePieces* pieces = nullptr);
std::string WriteSensors(const Simulation::Scene& scene);     // "sensors.pts": the grid points of all planes
std::string WriteLoosePoints(const Simulation::Scene& scene); // "points.pts"

// oconv's "-r" and its resolution when cells of its default one would be finer than kFinestOctreeCell over the
// scene's geometry; none otherwise. Polygons packed closer than a cell (the sides of a slab drawn with thousands of
// vertices) made it split cells down to a millimetre, each holding them all: octrees of gigabytes that every rtrace
// read again. No calculation resolves detail that fine.
constexpr double kFinestOctreeCell = 0.02;
std::vector<std::string> OctreeResolutionArguments(const Simulation::Scene& scene);

// The first element of the scene holding a number that is not finite, named for the user ("superficie 3",
// "luminaria L1"...); empty when every number the scene files and the luminaire placement use is finite. Such a
// number would reach the files as "nan" or "inf".
std::string NonFiniteElement(const Simulation::Scene& scene);
bool LuminaireNumbersFinite(const Simulation::Luminaire& luminaire);

// Fixed-point text with exactly `decimals` digits; "-0.000000" and "-0" lose their sign.
std::string FormatNumber(double value, int decimals);
// The same appended to `text`, for texts of millions of numbers.
void AppendNumber(std::string& text, double value, int decimals);
// Every byte that is not an ASCII letter or digit becomes '_'; an empty name becomes "x".
std::string SanitizeName(const std::string& name);

} // namespace Kandelor::Radiance

namespace Kandelor::Simulation {

bool IsOneSidedGlass(const Material& material);

} // namespace Kandelor::Simulation
