#pragma once
// Solid matter in the rooms (columns, walls, slabs, closed bodies such as furniture): a calculation point inside it
// would read 0 lx and pull its plane's minimum and uniformity down, so the grids leave it out where they are laid.

#include "Simulation/SimulationRecords.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Kandelor::Simulation {

// The body of these faces (each a ring; a face's holes bridged into it) with its shells, what each shell adds to the
// matter inside it, and its bounding box, when they close a volume: some face has three points and every edge,
// taken between points that coincide within 0.01 mm, borders an even number of faces. Else none. A shell that lies
// inside another and faces the other way is a cavity (a pod's room, a cabinet's inside); any other shell, whichever
// way its faces look, encloses matter: a body modelled inside out, a leg of a desk pushed into its top.
std::optional<SolidBody> MakeClosedSolidBody(std::vector<std::vector<Point3D>> faces);

// A face this much nearer to a point than the margin still keeps it (metres). The rows of a grid lie exactly at the
// wall offset from the Zone's outline, and the model's faces meet that outline only as closely as it was modelled:
// dimensions typed or imported to the millimetre, inches converted, a finish drawn on a wall. A few millimetres
// spare the row laid along such a face; they are far below the offset (5 cm by default, 1 cm on reveals), so a face
// that really stands in the room still keeps the points off.
inline constexpr double kSolidFaceTolerance = 0.005;

// The columns and closed bodies of a scene by their plan boxes, so that each plane of a floor of many rooms meets
// only the solids near it. It borrows both lists, which must outlive it.
struct SolidIndex {
    struct Entry {
        Point3D min; // a column's levels widened by 2 cm, as its footprint is taken
        Point3D max;
        std::int32_t column = -1;
        std::int32_t body = -1;
    };
    const std::vector<SolidFootprint>* columns = nullptr;
    const std::vector<SolidBody>* bodies = nullptr;
    std::vector<Entry> entries;
    // A regular plan grid of cells, each listing the entries whose boxes cover it; boxes over many cells apart.
    double x0 = 0.0;
    double y0 = 0.0;
    double cell = 1.0;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::vector<std::uint32_t> cellStart; // entries of cell c: cellEntries[cellStart[c] .. cellStart[c + 1])
    std::vector<std::uint32_t> cellEntries;
    std::vector<std::uint32_t> wide;
    // The boxes of the faces of each body of many faces (none for the others), side by side, so that a plane that
    // cuts such a body (a floor's slab under every wall's panel) passes over the faces it does not cut quickly.
    struct FaceBox {
        Point3D min;
        Point3D max;
    };
    std::vector<std::vector<FaceBox>> faceBoxes;
};

SolidIndex IndexSolids(const std::vector<SolidFootprint>& columns, const std::vector<SolidBody>& bodies);

// Leaves out of a plane the points in solid matter or nearer to its faces than margin (less kSolidFaceTolerance),
// as the Zone's own walls keep them off: the solids are cut by the plane, a work plane's, a floor's or a ceiling's
// in plan, a wall's, a reveal's or a section's in the plane itself. Matter counts where the points look: a point
// looking up lies in matter when matter lies just above it, one looking down when it lies just below, one on a
// vertical plane when it lies just in front of it; so a plane that only touches a body (a desk's top at the work
// plane's height, a beam's underside at the ceiling's) keeps its points there, and a wall's panel 1 cm before the
// wall is cut only by what stands in the room (a partition's end, a cabinet). Only mask bits are cleared, so the
// calculated points keep their order. Returns how many points were left out.
std::size_t LeaveOutSolidsOnPlane(CalculationPlane& plane, const SolidIndex& index, double margin);

} // namespace Kandelor::Simulation
