#pragma once

#include <string>

namespace Kandelor::Simulation {

// Guth position index p for a source at tau and sigma (degrees), CIE 117; limited to 16.
double GuthPositionIndex(double tau, double sigma);

// "< 10" below 10, else one decimal with a decimal comma.
std::string FormatUgr(double ugr);

} // namespace Kandelor::Simulation
