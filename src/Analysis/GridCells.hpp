#pragma once
// A cell of a calculation grid as the contour tracing walks it: the node offsets of its corners 0..3 and the corners
// at the ends of its edges 0..3, in edge direction.

namespace Kandelor::Simulation {

inline constexpr int kCornerDi[4] = {0, 1, 1, 0};
inline constexpr int kCornerDj[4] = {0, 0, 1, 1};
inline constexpr int kEdgeStart[4] = {0, 1, 3, 0};
inline constexpr int kEdgeEnd[4] = {1, 2, 2, 3};

} // namespace Kandelor::Simulation
