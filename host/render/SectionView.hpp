#pragma once
// A section, an elevation or an interior elevation as the host draws its model elements: what the cut plane cuts,
// to be filled, and the faces that lie behind it as far as the view's depth, seen from the cut line.

#include "api/GSGuid.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace Host::Render {

// In the view's drawing: x along the cut line, as the hotspots of its section elements place it, y the absolute
// height.
struct SectionPoint {
    double x = 0.0, y = 0.0;
};
using SectionLoop = std::vector<SectionPoint>;

struct SectionFace {
    std::vector<SectionLoop> loops; // the outline, then its holes
    double depth = 0.0;             // of its farthest point behind the cut plane
};

struct SectionModel {
    std::vector<SectionFace> seen;              // farthest first
    std::vector<std::vector<SectionLoop>> cuts; // one per body: the closed loops of its cut, filled even-odd
    std::vector<std::pair<SectionPoint, SectionPoint>> cutEdges; // pieces of a cut that close no loop
    std::set<API_Guid> elements;                                 // the model elements drawn
};

// The model elements of the database's section elements that `shown` accepts; Zones are not drawn. Empty for a
// database that is not a section, an elevation or an interior elevation, or whose marker gives no line.
SectionModel SectionModelOf(std::int32_t databaseId, const std::function<bool(const API_Guid&)>& shown);

} // namespace Host::Render
