#pragma once
// Solid matter in the rooms (columns, walls, slabs, closed bodies such as furniture): a calculation point inside it
// would read 0 lx and pull its plane's minimum and uniformity down, so the grids leave it out where they are laid.

#include "Simulation/SimulationRecords.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Kandelor::Simulation {

// The body of these faces (each a ring; a face's holes bridged into it) with its shells and its bounding box, when
// they close a volume: some face has three points and every edge, taken between points that coincide within 0.01 mm,
// borders an even number of faces. Else none.
std::optional<SolidBody> MakeClosedSolidBody(std::vector<std::vector<Point3D>> faces);

// Whether the point lies inside one of the body's shells (a ray's crossings of each shell's faces, counted).
bool InsideSolidBody(const SolidBody& body, const Point3D& point);

// Leaves out of a vertical plane the points inside a column (or nearer to its faces than margin, as the work planes
// keep them) or inside a closed body of the scene. Returns how many points were left out.
std::size_t LeaveOutSolidsOnVerticalPlane(CalculationPlane& plane, const std::vector<SolidFootprint>& columns,
                                          const std::vector<SolidBody>& bodies, double margin);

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
};

SolidIndex IndexSolids(const std::vector<SolidFootprint>& columns, const std::vector<SolidBody>& bodies);

// Leaves out of a horizontal plane (a work plane, a floor, a ceiling) the points in solid matter or nearer to its
// faces than margin, as the Zone's own walls keep them off. A point looking up lies in matter when matter lies just
// above it, one looking down when it lies just below: a plane that only touches a body (a desk's top at the work
// plane's height, a beam's underside at the ceiling's) keeps its points there. Only mask bits are cleared, so the
// calculated points keep their order. Returns how many points were left out.
std::size_t LeaveOutSolidsOnHorizontalPlane(CalculationPlane& plane, const SolidIndex& index, double margin);

} // namespace Kandelor::Simulation
