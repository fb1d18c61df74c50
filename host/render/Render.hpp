#pragma once
// The host's screen on paper: a drawing database (a storey of the floor plan, a section, an elevation, an
// interior elevation, a worksheet) or the 3D model drawn into PNG, SVG or PDF with cairo. Layers are shown as the
// project has them, or as a layer combination or a saved view sets them.

#include "render/Request.hpp"

#include "api/Attributes.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Host::Render {

// Draws and writes the file (never through a link at its last component). False with a one-line error.
bool RenderToFile(const Request& request, const std::filesystem::path& file, Format format, std::string& error);

// The box an element covers in the drawing the request asks for, in model metres: texts as their fonts set them at
// that drawing's scale, so that tests can tell whether two drawn things overlap. None when it draws nothing there.
struct Box {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};
std::optional<Box> DrawnBox(const Request& request, const API_Guid& element);
// The model box a drawing of a database spans: its page is that box at the drawing's scale plus 10 mm around it.
Box DrawingExtent(const Request& request);

// Finds a database by name or reference id: sections, elevations, interior elevations and worksheets. 0 when none.
std::int32_t FindDatabaseByName(const std::string& name);
std::int32_t FindWorksheetByReference(const std::string& ref);
// The layer-status table of a combination by name; none when there is no such combination or it has no table.
std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> CombinationLayerStates(const std::string& name);

} // namespace Host::Render
