#pragma once
// `solvane view PROJETO ...`: draws a storey of the floor plan, a section-type database, a worksheet or the 3D
// model of a project into a PNG, SVG or PDF file, as the host's screen would show it.

#include "project/Project.hpp"
#include "render/Render.hpp"

#include <optional>
#include <string>
#include <vector>

namespace App {

// args: the words after "view". 0 on success, 1 for an unreadable project, an unknown storey, database, worksheet,
// combination or view, or a file that cannot be written; 2 for a usage fault. One line on standard error.
int ViewCommand(const std::vector<std::string>& args);

// What a saved view shows: its window and storey, its scale when it keeps one, and its layers (its combination,
// unless one is given, or its own layer table).
void ApplySavedView(const Host::ViewRecord& view, Host::Render::Request& request,
                    std::optional<std::string>& combination);

} // namespace App
