#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kandelor::Radiance {

// Reads the next number of a line of Radiance's text (after blanks) and moves past it; false for anything else,
// "nan" and "inf" included, so that a broken line fails its reading.
bool ReadNumber(std::string_view& rest, double& value);

// Reads rtrace's output (red, green and blue irradiance per line) as lux; true when `expected` values were read.
bool ParseIlluminance(const std::string& text, std::size_t expected, std::vector<double>& lux);
double IlluminanceFromRgb(double r, double g, double b);

} // namespace Kandelor::Radiance
