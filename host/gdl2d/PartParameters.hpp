#pragma once
// The variables a placed object's or lamp's scripts run with: its part's default parameters, then the element's
// own list, and the element's A and B. Angle parameters, kept in radians by the host, reach the scripts in degrees.

#include "api/Elements.hpp"
#include "gdl2d/GdlInterpreter.hpp"

namespace Gdl2D {

// NoError also when the part or the element has no parameter list; the element's own error otherwise.
GSErrCode LoadElementParameters(std::int32_t libIndex, const API_Guid& element, Run& run);

} // namespace Gdl2D
