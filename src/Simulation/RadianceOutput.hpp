#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Kandelor::Radiance {

// Reads rtrace's output (red, green and blue irradiance per line) as lux; true when `expected` values were read.
bool ParseIlluminance(const std::string& text, std::size_t expected, std::vector<double>& lux);
double IlluminanceFromRgb(double r, double g, double b);

} // namespace Kandelor::Radiance
