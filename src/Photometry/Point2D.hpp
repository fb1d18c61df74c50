#pragma once

namespace Kandelor::Archicad {

// A plan point. Inside a plan symbol the unit is the symbol unit (the symbol spans -1..1); while a drawing is
// gathered from the plan it is metres.
struct Point2D {
    double x = 0.0;
    double y = 0.0;
};

} // namespace Kandelor::Archicad
