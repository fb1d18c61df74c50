#pragma once

#include <vector>

#include "Analysis/AnalysisLuminaire.hpp"
#include "Analysis/RoomModel.hpp"
#include "Analysis/StandardRooms.hpp"

namespace Kandelor::Simulation {

// The standard rooms of one mounting height put their luminaires and their patches on one lattice whose step is the
// luminaire spacing s: every offset from a luminaire to a patch centre is a whole number of steps plus a half. So
// one table of the direct light per offset serves every luminaire of every such room, and the sum over a regular
// layout is a difference of running sums of that table.

// What the rooms of one mounting height share.
struct LatticeSection {
    double spacing = 0.0;        // s: the luminaire spacing, half the side of a floor patch
    double height = 0.0;         // the plane of the luminaires, which is the ceiling
    std::vector<double> levels;  // heights of the wall patch centres, bottom up
    double wallHalfHeight = 0.0; // half the height of a wall patch
};

// Where one standard room's patches lie on the lattice; independent of the luminaire type.
struct StandardRoomLattice {
    struct Slot {
        int surface = 0; // 0 floor, 1 ceiling, 2 wall y = 0, 3 wall y = Y, 4 wall x = 0, 5 wall x = X
        int along = 0;   // patch centre along x (floor, walls y = 0 and y = Y) or y (walls x = 0 and x = X), in steps
        int across = 0;  // floor: centre along y in steps; walls: level index; ceiling: luminaires lying on the patch
    };
    bool valid = false; // false when a patch or luminaire lies off the lattice: the light is then summed pair by pair
    LatticeSection section;
    int nx = 0; // luminaires along x and y
    int ny = 0;
    std::vector<Slot> slots; // one per patch
};

StandardRoomLattice BuildStandardRoomLattice(const UgrRoom& room, const std::vector<RoomPatch>& patches);

// The direct light of one luminaire type, per offset on a section's lattice, as running sums; serves rooms of up to
// nx by ny luminaires.
struct LatticeLightTable {
    LatticeSection section;
    int nx = 0;
    int ny = 0;
    std::vector<double> floor;    // (2 nx + 1) x (2 ny + 1)
    std::vector<double> walls[4]; // per wall and level: (2 n along + 1) x (n across + 1)
    double ceilingFlux = 0.0;     // what one luminaire sends behind the ceiling plane, onto the patch it lies on
};

// `type`: the luminaire as the rooms turn it; its centre is not used.
LatticeLightTable BuildLatticeLightTable(const PreparedLuminaire& type, const LatticeSection& section, int nx, int ny);
bool LatticeTableServes(const LatticeLightTable& table, const StandardRoomLattice& lattice);
// Direct illuminance of every patch of a valid lattice's room from its whole layout: DirectPatchIlluminanceOfPlan to
// rounding.
std::vector<double> LatticeDirectLight(const StandardRoomLattice& lattice, const std::vector<RoomPatch>& patches,
                                       const LatticeLightTable& table);

} // namespace Kandelor::Simulation
