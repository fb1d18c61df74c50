#pragma once
// The host's image library (GX) and the file-type manager's image types: decoded images, pixmaps with a channel
// order of their own, pixel access and writing a pixmap to a file.

#include "api/Errors.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace GX {

// Largest image side and pixel count the library decodes; larger headers are refused before any pixel is
// allocated, so a small file cannot ask for gigabytes.
constexpr std::int32_t MaxImageSide = 16384;
constexpr std::int64_t MaxImagePixels = std::int64_t(64) * 1024 * 1024;

struct Image;  // a decoded image
struct PixMap; // pixels in memory, B, G, R, A bytes per pixel on this host

// One pixel as the accessor returns it.
struct Pixel {
    std::uint8_t alpha = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// PNG, JPEG or GIF (first frame) by content. APIERR_GENERAL for anything unreadable or too large.
GSErrCode ImageFromFile(const std::filesystem::path& file, Image*& image);
// The same from bytes in memory (a download, a part's preview section).
GSErrCode ImageFromMemory(std::string_view bytes, Image*& image);
std::int32_t ImageWidth(const Image* image);
std::int32_t ImageHeight(const Image* image);
// A pixmap of the image's pixels, or null.
PixMap* ImageToPixMap(const Image* image);
void DeleteImage(Image* image);

// A cleared pixmap; null when the size is out of range or memory is short.
PixMap* CreatePixMap(std::int32_t width, std::int32_t height, double dpiX, double dpiY);
void DeletePixMap(PixMap* pixMap);
std::int32_t PixMapWidth(const PixMap* pixMap);
std::int32_t PixMapHeight(const PixMap* pixMap);
std::uint8_t* PixMapBaseAddress(PixMap* pixMap);
std::int32_t PixMapBytesPerRow(const PixMap* pixMap);
bool GetPixel(const PixMap* pixMap, std::int32_t x, std::int32_t y, Pixel& pixel);
// Writes the pixmap as a file of the given type (FTM::FileTypeForMime); returns the write's code.
GSErrCode WritePixMapToFile(const PixMap* pixMap, const std::filesystem::path& file, std::int32_t fileType);

} // namespace GX

namespace FTM {

constexpr std::int32_t UnknownFileType = 0;
constexpr std::int32_t PngFileType = 1;
// The file type the host keeps for a MIME type; UnknownFileType when it knows none.
std::int32_t FileTypeForMime(std::string_view mime);

} // namespace FTM
