#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kandelor::Archicad {

// Red, green, blue, alpha per pixel, rows from the top, each row directly after the previous one.
struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

inline bool ImageUsable(const RgbaImage& image) {
    return image.width >= 1 && image.height >= 1 &&
           image.pixels.size() >= static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

} // namespace Kandelor::Archicad
