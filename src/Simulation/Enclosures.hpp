#pragma once

// Which luminaires can light which calculation planes. The scene's free space is cut by its opaque surfaces into
// enclosures (rooms closed by walls, slabs and ceilings; glass lets light through and does not cut): light cannot
// pass from one enclosure to another, so a plane needs only the luminaires of the enclosures its points lie in.

#include <cstddef>
#include <vector>

#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

struct EnclosureGroups {
    // Per group, the positions (in scene order) of the luminaires whose light can reach its planes.
    std::vector<std::vector<std::size_t>> luminaires;
    std::vector<std::size_t> planeGroup; // the group of each plane
    // The group of each loose point: that of the planes seeing the same luminaires, else a group of loose points
    // alone, after the planes' groups.
    std::vector<std::size_t> looseGroup;
    std::size_t planeGroups = 0; // groups holding planes; the first ones
};

// Planes that see the same luminaires share a group. One group holding every luminaire when the scene has a single
// enclosure, is too large to cut finely (an opening narrower than a few cells would be taken as closed), or has a
// plane's point or luminaire that lies in no free space: every choice errs towards more light sources, never fewer.
// A loose point that lies in no free space is taken to see every luminaire.
EnclosureGroups GroupByEnclosure(const Scene& scene);

} // namespace Kandelor::Simulation
