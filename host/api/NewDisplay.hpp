#pragma once
// Drawing in user items: the context an update event gives, and native images drawn unscaled into it. What is
// drawn is kept by the stand-in as a display list of the item (see dg/PanelState.hpp).

#include "api/DG.hpp"

#include <cstdint>
#include <vector>

namespace NewDisplay {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// A 32-bit image as the host's display takes it: blue, green, red, alpha per pixel, rows from the bottom. The
// pixels are copied; an image with another depth, a missing buffer or a size below 1 is empty.
class NativeImage {
public:
    NativeImage(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel, const std::uint8_t* pixels);
    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }
    bool IsEmpty() const { return bytes.empty(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }

private:
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};

class UserItemUpdateNativeContext {
public:
    explicit UserItemUpdateNativeContext(const DG::UserItemUpdateEvent& event);
    void SetForeColor(const Color& color);
    void SetLineWidth(double pixels);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    // Unscaled, its top-left corner at (x, y) in item pixels.
    void DrawImage(const NativeImage& image, double x, double y);

private:
    DG::Item* item;
};

} // namespace NewDisplay
