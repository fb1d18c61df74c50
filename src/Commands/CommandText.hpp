#pragma once
// Number texts, host-string conversion and the luminaires' layers that the calculation commands share.

#include "api/Elements.hpp"
#include "api/GSUniString.hpp"

#include <string>
#include <vector>

namespace Kandelor::Simulation {
struct Luminaire;
}

namespace Kandelor::Commands {

// Fixed notation with a decimal point, rounded as "%.*f" rounds; independent of the locale.
std::string FormatFixed(double value, int decimals);
// The same with a decimal comma, as numbers written into the project read.
std::string FormatFixedComma(double value, int decimals);

std::string Utf8FromUniString(const GS::UniString& text);

// The layer of each luminaire's element, in order (duplicates kept); luminaires whose element cannot be read are
// left out.
std::vector<API_AttributeIndex> LuminaireLayers(const std::vector<Simulation::Luminaire>& luminaires);

} // namespace Kandelor::Commands
