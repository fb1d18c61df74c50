#pragma once

namespace Kandelor::Archicad {

// A plan point in metres.
struct Point2D {
    double x = 0.0;
    double y = 0.0;
};

} // namespace Kandelor::Archicad
