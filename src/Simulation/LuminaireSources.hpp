#pragma once

// The light sources that reach Radiance. Radiance counts nothing for a light source whose shadow ray meets another
// light source first, so luminaires whose luminous openings overlap (a duplicated element, two luminaires at one
// point) would hide each other and give the light of one. Each such group goes to Radiance as one source carrying
// the sum of their light; every other luminaire goes as it is.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// A box in the model holding the surfaces a converted luminaire emits from.
struct OpeningBox {
    Point3D centre;
    std::array<Point3D, 3> axes{Point3D{1, 0, 0}, Point3D{0, 1, 0}, Point3D{0, 0, 1}}; // unit: length, width, height
    std::array<double, 3> half{0.0, 0.0, 0.0};
};

// The opening of a luminaire placed as the run places it (one copy of an array: the first).
OpeningBox LuminaireOpening(const Luminaire& luminaire);

// Two openings overlap when they share a volume more than a millimetre deep every way; faces less than a centimetre
// apart count as touching each other, openings that merely touch (the pieces of a linear luminaire, end to end) do
// not overlap.
bool OpeningsOverlap(const OpeningBox& a, const OpeningBox& b);

// A summed photometry in the scene's axes is tabled every this many degrees, vertical and horizontal.
constexpr double kSummedAngleStep = 1.0;

struct LightSources {
    // The sources in the order they are converted and placed: every luminaire whose light is not summed with another
    // (as it is, with its array), then each group summed into one.
    std::vector<Luminaire> sources;
    // Per scene luminaire, the sources that carry its light.
    std::vector<std::vector<std::size_t>> ofLuminaire;
    // Each source's openings, one per copy of an array, for the octree's extent.
    std::vector<OpeningBox> openings;
    // The copies summed into one source, and the luminaires whose openings overlap but whose light is not summed,
    // by the names of their luminaires (a copy of an array named with its place in it; exact copies left apart by
    // the first of them).
    std::vector<std::vector<std::string>> summed;
    std::vector<std::vector<std::string>> unsummed;
    std::size_t summedLuminaires = 0; // copies in `summed`
};

// Overlapping luminaires summed. Exact copies (one opening in one place, with one photometry and axes) first, always:
// the first of them with the sum of their maintenance factors times dimmings. Then each group whose openings overlap,
// as one photometry in the axes the group shares (else the scene's), its intensities the sum of theirs at every angle
// any of their tables has (else every kSummedAngleStep degrees), over a box holding all their openings. A group whose
// photometry is not of type C or has tilt data, whose openings spread far beyond themselves (two strips crossing), or
// whose luminaires of different kinds stand more than 5 cm from the middle of their box (a downlight set in a luminous
// ceiling) is not summed: its exact copies go summed, the rest apart, named in `unsummed`. The pieces of one linear
// luminaire are never summed with one another: they abut, at most overlapping at a corner, which is said nowhere; where
// the sum of two overlapping luminaires would join two pieces of one linear luminaire (a strip duplicated a little
// along), the two stay apart and are named in `unsummed`.
LightSources PlanLightSources(const Scene& scene);

// The log lines that say which luminaires were summed and which could not be; none when no opening overlaps.
std::vector<std::string> LightSourceLines(const LightSources& plan);

} // namespace Kandelor::Simulation
