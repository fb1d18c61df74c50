#pragma once

// The text of the Radiance scene and point files of a run. Lines end with a single line feed; numbers always use a
// point as decimal separator.

#include <string>
#include <vector>

#include "Simulation/LuminaireSources.hpp"
#include "Simulation/PolygonPieces.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Radiance {

std::string WriteMaterials(const Simulation::Scene& scene); // "materials.rad"
// "geometry.rad"; the pieces of the scene's polygons of many vertices are cut here unless given.
std::string WriteGeometry(const Simulation::Scene& scene, const Simulation::ScenePieces* pieces = nullptr);
std::string WriteSensors(const Simulation::Scene& scene);     // "sensors.pts": the grid points of all planes
std::string WriteLoosePoints(const Simulation::Scene& scene); // "points.pts"

// The bound oconv is given: "-r" and its resolution, or none for oconv's own; or why the scene cannot reach oconv at
// all. oconv splits a cell holding more surfaces than it keeps in one until the cell reaches the resolution's size,
// so surfaces stacked in one place (luminaires at one point, an element pasted several times over itself) fill every
// cell of their area at that size: seven luminaires at one point with no surface around them, left to oconv's own
// resolution, make an octree of gigabytes. The extent is that of everything oconv gets, the luminaires' openings
// included. Cells are no finer than kFinestOctreeCell: polygons packed closer (the sides of a slab drawn with
// thousands of vertices) split cells down to a millimetre, and no calculation resolves detail that fine. Where faces
// of one plane may lie one over the other deeper than a cell keeps, the finest cells grow until those faces fill at
// most kMostStackedCells of them.
constexpr double kFinestOctreeCell = 0.02;
constexpr double kMostStackedCells = 1e6;
// Calculation points closer than this are written as one point: such a scene (a model in the wrong unit) is refused.
constexpr double kLeastPointSpacing = 1e-6;
struct OctreeBound {
    std::vector<std::string> arguments;
    std::string refusal; // empty when the scene can reach oconv
};
OctreeBound BoundOctree(const Simulation::Scene& scene, const std::vector<Simulation::OpeningBox>& lightSources);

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
