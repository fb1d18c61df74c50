#pragma once

// Angle tables whose ends a file wrote a rounding off the boundary of a type C symmetry. The symmetry a table has is
// told by its first and last angles alone: 180.0001 would read as a table without lateral symmetry, 179.9999 as none
// the calculation knows, each with other light and another flux than the 180 the file means.

#include <string>
#include <vector>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PhotometryRange.hpp"

namespace Kandelor::Photometry {

// The widest rounding (degrees) an angle is read across to a symmetry's boundary: ten times inside the finest step
// real tables take (a tenth of a degree, in narrow beams), and an end is read so only when its neighbour stays apart
// from the boundary.
inline constexpr double kBoundaryRounding = 0.01;

// The first and last angle of each list as a file writes them ("-0.0001", where the number reads back as "-1e-04").
struct WrittenEnds {
    std::string vertical[2];
    std::string horizontal[2];
};

// Sets the first and last angle of each list of a type C table that lies within kBoundaryRounding of a boundary but
// not at it (0, 90, 180, 270 or 360 for the horizontal angles, 0, 90 or 180 for the vertical ones, the nearest) to
// that boundary, when its neighbour stays apart from it; returns one warning per angle so read, naming the field and
// the value as written (`written`, or the number's shortest text). Lists of one angle, other types and inner angles
// stay as they are.
std::vector<std::string> ReadAtSymmetryBoundaries(IesPhotometry& photometry, const PhotometryFieldNames& names,
                                                  const WrittenEnds* written = nullptr);

} // namespace Kandelor::Photometry
