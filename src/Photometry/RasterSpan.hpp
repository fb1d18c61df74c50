#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kandelor::Archicad {

// Rasterisers walk the cells a shape may touch. Coordinates come from meshes and views that may be huge or not a
// number, so the cell range is clipped while still a double: no out-of-range value is ever converted to an int.
struct CellSpan {
    int32_t first = 0;
    int32_t last = -1; // empty when last < first
};

// Cells `low` to `high` (already floored or ceiled by the caller), clipped to 0 .. count - 1.
inline CellSpan ClippedCellSpan(double low, double high, int32_t count) {
    if (std::isnan(low) || std::isnan(high) || count < 1)
        return {};
    low = std::max(low, 0.0);
    high = std::min(high, static_cast<double>(count) - 1.0);
    if (low > high)
        return {};
    return {static_cast<int32_t>(low), static_cast<int32_t>(high)};
}

// A channel value times a shade, truncated; the shade is kept within 0 .. 1 so the byte cannot overflow.
inline uint8_t ShadedChannel(uint8_t channel, double shade) {
    const double s = shade > 1.0 ? 1.0 : (shade > 0.0 ? shade : 0.0);
    return static_cast<uint8_t>(channel * s);
}

} // namespace Kandelor::Archicad
