#pragma once

// Which luminaires can light which calculation planes. The scene's free space is cut by its surfaces into enclosures
// (rooms closed by walls, slabs, ceilings and panes of glass; an opening without a pane or leaf joins rooms): light
// cannot pass from one enclosure to another but through a pane, so a plane needs only the luminaires of the enclosures
// its points lie in and of those across their panes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Simulation/PolygonPieces.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

struct EnclosureGroups {
    // Per group, the positions (in scene order) of the luminaires whose light can reach its planes.
    std::vector<std::vector<std::size_t>> luminaires;
    // The group of each calculation point, all planes' points in order. A plane may span rooms (a door's head
    // panel on both sides of its leaf): each point is traced with the room it faces, and takes that room's reflected
    // light.
    std::vector<std::size_t> pointGroup;
    // Per calculation point, 1 when it lies beyond a pane from its room (a window's reveal outside its pane): it sees
    // its room only through the glass.
    std::vector<std::uint8_t> beyondPane;
    // The group of each loose point: that of the calculation points seeing the same luminaires, else a group of loose
    // points alone, after the calculation points' groups.
    std::vector<std::size_t> looseGroup;
    std::size_t planeGroups = 0; // groups holding calculation points; the first ones
};

// The points of a lit room share a group, traced with the luminaires that reach it; the points of no lit room are one
// group. One group holding every luminaire when the scene has a single enclosure, is too large to cut finely (an
// opening narrower than a few cells would be taken as closed), or has a calculation point or luminaire that lies in no
// free space: in doubt, more light sources, never fewer. A loose point that lies in no free space is taken to see
// every luminaire; a room closed by walls, slabs and leaves with no luminaire and no pane, none.
// The pieces of the scene's polygons of many vertices are cut here unless given.
EnclosureGroups GroupByEnclosure(const Scene& scene, const ScenePieces* pieces = nullptr);

// Every luminaire lighting every calculation point and loose point: the scene traced whole.
EnclosureGroups OneGroup(const Scene& scene);

} // namespace Kandelor::Simulation
