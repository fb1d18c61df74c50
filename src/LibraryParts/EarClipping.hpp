#pragma once

#include "Photometry/Point2D.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace Kandelor::Archicad {

// Triangles of a simple ring (holes already bridged in, so coincident points may repeat) as positions into the
// ring, wound as the ring runs. Zero-area corners are dropped without a triangle.
std::vector<std::array<size_t, 3>> EarClipRing(const std::vector<Point2D>& ring);

} // namespace Kandelor::Archicad
