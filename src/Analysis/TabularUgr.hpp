#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Analysis/StandardRooms.hpp"
#include "Analysis/UgrObserver.hpp"

namespace Kandelor::Simulation {

// Mean reflectances of a real room; the flags say which surfaces were found.
struct ZoneReflectances {
    double ceilingReflectance = 0.7;
    double wallReflectance = 0.5;
    double floorReflectance = 0.2;
    bool ceilingPresent = false;
    bool wallsPresent = false;
    bool floorPresent = false;
};

struct TabularUgrResult {
    double ugr = 0.0;
    double x = 0.0; // standard room, in multiples of H
    double y = 0.0;
    double xRatio = 0.0; // the Zone's sides over H, in the orientation that gave the result
    double yRatio = 0.0;
    std::int32_t reflectanceSet = 0;
    std::int32_t viewingDirection = 0; // 1 across the lamp axis, 0 along it
};

struct UgrTableRow {
    double x = 0.0;
    double y = 0.0;
    double crosswiseUgr[5] = {0, 0, 0, 0, 0};
    double endwiseUgr[5] = {0, 0, 0, 0, 0};
};

struct UgrRoomSize {
    double x = 0.0;
    double y = 0.0;
};

struct UgrReflectanceSet {
    double ceiling = 0.0;
    double walls = 0.0;
    double floor = 0.0;
};

// The 19 room sizes (multiples of H) and the 5 reflectance sets of the CIE 117 table.
const std::vector<UgrRoomSize>& UgrStandardRooms();
const std::vector<UgrReflectanceSet>& UgrReflectanceSets();

// 4H by 8H, eye height 1.2, reflectances 0.7 / 0.5 / 0.2.
UgrRoom UgrReferenceRoom(double H, bool crosswise);
std::int32_t NearestReflectanceSet(double ceiling, double walls);
void NearestStandardRoom(double xRatio, double yRatio, double& x, double& y);

// Ratings of the four observers of one standard room.
std::vector<UgrObserverResult> ComputeRoomUgr(const Luminaire& luminaire, const UgrRoom& room,
                                              const UgrOptions& options);
// Highest valid rating of the room over both viewing directions; leaves room.crosswise true.
double WorstRoomUgr(const Luminaire& luminaire, UgrRoom& room, const UgrOptions& options);
// Why no table can be computed for the luminaire (not a type C photometry, no declared luminous area, TILT factors it
// cannot read, a flux that cannot be computed, no light as the standard rooms hang it: AnalysisLightProblem); empty
// when it can.
std::string UgrTableProblem(const Luminaire& luminaire);
// Highest mounting height (photometric centres above the eye) the tabular method is given: far beyond any interior,
// and a bound on the standard rooms' size, which grows with H.
inline constexpr double kMaximumUgrMountingHeight = 100.0;
// Why no standard room can be rated at this mounting height (not above the eye, not a number, or above
// kMaximumUgrMountingHeight); empty when it can.
std::string UgrMountingHeightProblem(double H);
// One row per standard room: 19 rooms x 5 reflectance sets x 2 directions. Empty, with `error` (when given) set,
// when the table cannot be computed (see UgrTableProblem and UgrMountingHeightProblem) or the room models could not
// be allocated.
std::vector<UgrTableRow> BuildUgrTable(const Luminaire& luminaire, double H, const UgrOptions& options,
                                       std::string* error = nullptr);
// All zero (and `error` set, when given) when the table cannot be computed or the room models could not be
// allocated.
TabularUgrResult TabularUgrForZone(const Luminaire& luminaire, double sizeX, double sizeY, double H,
                                   double ceilingReflectance, double wallReflectance, const UgrOptions& options,
                                   std::string* error = nullptr);

// Patches and form factors of a standard room: they depend on its size only.
struct StandardRoomGeometry {
    std::vector<RoomPatch> patches;
    std::vector<float> formFactors;
    bool solvable = false; // false when the matrices could not be allocated
};

StandardRoomGeometry BuildStandardRoomGeometry(const UgrRoom& room);

// Value of one standard room for one viewing direction, for each of the given reflectance sets: the larger valid
// rating of the two observers looking along Y. A room of the same size keeps, across calls, its patches and, per
// standard reflectance set, the weights that turn direct light into the observers' reflected light (kept for the
// process, shared between threads); the direct light comes from one table per luminaire type over the lattice of
// the room's layout. Empty when the room model could not be allocated.
std::vector<double> RateStandardRoom(const Luminaire& luminaire, const UgrRoom& room,
                                     const std::vector<UgrReflectanceSet>& sets, const UgrOptions& options);

} // namespace Kandelor::Simulation
