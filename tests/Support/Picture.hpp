#pragma once
// A PNG the renderer wrote, read back through the host's image functions for pixel checks. A file that cannot be
// read gives no pixels (null), so the check that follows fails.

#include "Support/RunProgram.hpp"

#include "api/Image.hpp"

#include <array>
#include <filesystem>
#include <string>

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

// An SVG drawn by rsvg on white at the size of the PNG it is compared with, written as "rsvg.png" in the folder.
inline ProgramResult DrawSvgLike(const Picture& png, const std::filesystem::path& svg,
                                 const std::filesystem::path& folder) {
    return RunProgram({"/usr/bin/rsvg-convert", "-w", std::to_string(png.Width()), "-h", std::to_string(png.Height()),
                       "-b", "white", "-o", (folder / "rsvg.png").string(), svg.string()},
                      folder / "rsvg");
}

} // namespace TestSupport
