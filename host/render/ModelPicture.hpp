#pragma once
// The 3D model as the host's 3D window shows it, drawn into a picture: an axonometry from the south-west, 30
// degrees above the horizon, with true hidden-surface removal (every face rasterised into a depth buffer at the
// picture's resolution, the outlines drawn only where no face lies in front of them).
//
// False-colour maps are the faces of flat surfaces (full ambient, no highlight), drawn unshaded. When maps facing
// up (work planes, floors) are shown, the picture cuts away what hides them: every element that stands in front of
// such a map above it (ceilings, slabs, the walls between the viewer and the rooms) is cut by a horizontal plane just
// above the highest map, its cut faces shown dark as in a plan; lamps and objects stay whole. The colour legend of the
// maps is drawn beside the model.

#include "render/Request.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace Host::Render {

// Draws the 3D model of the request (its layer states) and writes the file: PNG, or SVG and PDF with the
// depth-buffered picture embedded as an image under the visible outlines and the legend. False with a one-line
// error.
bool RenderModel(const Request& request, const std::filesystem::path& file, Format format, std::string& error);

// Where a point of the model (project coordinates, absolute z) lands in the picture RenderModel draws for the
// request: paper millimetres from the picture's top left corner. None for an empty model.
std::optional<std::array<double, 2>> ModelPointOnPaper(const Request& request, const std::array<double, 3>& point);

} // namespace Host::Render
