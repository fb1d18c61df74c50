#pragma once
// The dimensions command's host side: earlier dimensions and axes of the rooms removed, axis lines and dimension
// chains created on the layer "Solvane - Cotas".

#include "Documentation/DimensionGeometry.hpp"
#include "Simulation/ProjectZones.hpp"

#include "api/Elements.hpp"

#include <vector>

namespace Kandelor::Commands {

inline constexpr char kDimensionLayerName[] = "Solvane - Cotas";

struct DimensionZoneEntry {
    Archicad::ProjectZone zone;
    std::vector<Simulation::Point2D> points;
};

GSErrCode RemoveEarlierDimensions(const std::vector<DimensionZoneEntry>& entries, API_AttributeIndex layer,
                                  std::int32_t& removed);
GSErrCode CreateAxisLine(const AxisLine& line, std::int16_t storey, API_AttributeIndex layer,
                         API_AttributeIndex lineType, std::int32_t pen);
GSErrCode CreateDimension(const DimensionChain& chain, std::int16_t storey, API_AttributeIndex layer);
// The host's code; a failure other than the user's cancel is alerted, and the command ends on it.
GSErrCode OpenDimensionToolSettings();

} // namespace Kandelor::Commands
