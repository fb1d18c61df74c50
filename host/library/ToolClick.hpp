#pragma once
// A click in the floor plan with the armed Object or Lamp tool: the part the tool holds is placed there, as the
// host's placing tool does, in one undoable step.

#include "api/Elements.hpp"

#include <optional>
#include <string>

namespace HostLibrary {

struct ToolClick {
    double x = 0.0, y = 0.0;            // metres, in the plan
    double angleDegrees = 0.0;          // counter-clockwise from the x axis
    std::optional<std::int16_t> storey; // the current storey when absent
    std::optional<double> level;        // height above the storey; the tool's own when absent
};

enum class ClickResult {
    Placed,
    Refused,    // no Object or Lamp tool armed with a part, no such storey, or the element could not be created
    Unstorable, // the click would give the element a field the project file cannot hold (an angle that overflows)
};

// The new element's GUID when placed; otherwise a one-line reason, and nothing is changed.
ClickResult ClickWithArmedTool(const ToolClick& click, API_Guid& placed, std::string& error);

} // namespace HostLibrary
