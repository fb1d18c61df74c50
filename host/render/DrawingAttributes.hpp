#pragma once
// The project's attributes as its pictures need them, read once for a drawing or the 3D model: the pen table in
// effect, the dashes of line types, solid fills, the surfaces' colours and names and which of them show flat colour,
// the fonts, and which layers the request shows.

#include "render/Request.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Host::Render {

using Rgb = std::array<double, 3>;

struct DrawingAttributes {
    std::map<std::int32_t, Rgb> pens;
    std::map<std::int32_t, std::vector<double>> dashes; // line type -> dash, gap, ... (mm)
    std::map<std::int32_t, bool> solidFills;
    std::map<std::int32_t, Rgb> surfaces;
    std::map<std::int32_t, std::string> surfaceNames;
    // Lit by their ambient part at full strength with no highlight: they show their own colour whatever the light
    // (false-colour maps), so a picture draws them unshaded.
    std::set<std::int32_t> flatSurfaces;
    std::vector<std::string> fonts;
    std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> layerStates;
    std::map<std::int32_t, std::int32_t> layerFlags;

    // Black for a pen the table does not hold.
    Rgb Pen(std::int32_t index) const;
    // As the request's layer states say when they name the layer, else as the layer's own hidden flag.
    bool LayerShown(std::int32_t layer) const;
};

DrawingAttributes ReadDrawingAttributes(const Request& request);

} // namespace Host::Render
