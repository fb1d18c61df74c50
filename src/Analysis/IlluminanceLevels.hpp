#pragma once

#include <array>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

struct RgbColour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Names of the false-colour schemes, in the order the calculation dialog offers them.
const std::array<const char*, 3>& PaletteSchemeNames();

// 50, 100, 150, 200, 300, 500, 750, 1000 lx.
const std::vector<double>& DefaultIlluminanceLevels();

// Reads a level text typed by the user; on success the levels are strictly ascending, finite and positive.
bool ParseIlluminanceLevels(const std::string& text, std::vector<double>& levels, std::string& error);

// The text of a level list with decimal commas, separated by "; ", readable by ParseIlluminanceLevels.
std::string FormatIlluminanceLevels(const std::vector<double>& levels);

// Stops of scheme 1 or 2; any other number gives scheme 0.
const std::vector<RgbColour>& PaletteStops(int scheme);

// Colour of band `index` of `count` bands, spread evenly along the scheme's stops.
RgbColour PaletteColour(int scheme, int index, int count);

} // namespace Kandelor::Simulation
