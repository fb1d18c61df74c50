#pragma once

#include "api/Elements.hpp"

#include <vector>

namespace Kandelor::Simulation {
struct Luminaire;
}

namespace Kandelor::Commands {

// The layer of each luminaire's element, in order (duplicates kept); luminaires whose element cannot be read are
// left out.
std::vector<API_AttributeIndex> LuminaireLayers(const std::vector<Simulation::Luminaire>& luminaires);

} // namespace Kandelor::Commands
