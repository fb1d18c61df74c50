#pragma once
// The attributes every project of the host starts with when it is made from the host's template: the solid fill,
// the solid line type and the pen table in effect. Projects read from a file keep exactly what the file holds.

#include "project/Project.hpp"

#include <array>
#include <vector>

namespace Host {

// Pens 1..255 of the standard pen table: index, red, green, blue (0..1).
std::vector<std::array<double, 4>> StandardPens();

// Adds the template's attributes that the project lacks by name (fill "Sólido", line type "Linha contínua", pen
// table "Padrão" in effect).
void AddStandardAttributes(Project& project);

} // namespace Host
