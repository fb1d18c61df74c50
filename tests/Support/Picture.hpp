#pragma once
// A PNG the renderer wrote, read back through the host's image functions for pixel checks. A file that cannot be
// read gives no pixels (null), so the check that follows fails.

#include "api/Image.hpp"

#include <array>
#include <filesystem>

namespace TestSupport {

struct Picture {
    GX::PixMap* pixels = nullptr;
    explicit Picture(const std::filesystem::path& file) {
        GX::Image* image = nullptr;
        if (GX::ImageFromFile(file, image) == NoError) {
            pixels = GX::ImageToPixMap(image);
            GX::DeleteImage(image);
        }
    }
    ~Picture() { GX::DeletePixMap(pixels); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    int Width() const { return GX::PixMapWidth(pixels); }
    int Height() const { return GX::PixMapHeight(pixels); }
    // Red, green and blue of a pixel (0..255); a pixel off the picture reads as {0, 0, 0}.
    std::array<int, 3> At(int x, int y) const {
        GX::Pixel p;
        GX::GetPixel(pixels, x, y, p);
        return {p.red, p.green, p.blue};
    }
};

} // namespace TestSupport
