#pragma once
// PNG, JPEG and GIF codecs of the image library, over libpng, libjpeg and giflib. Sizes in a file's header are
// checked against GX::MaxImageSide and GX::MaxImagePixels before any pixel buffer is allocated.

#include "api/Errors.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace ImageCodecs {

struct Decoded {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top
};

bool DecodeBytes(std::string_view bytes, Decoded& image);
bool DecodeFile(const std::filesystem::path& file, Decoded& image);
bool EncodePng(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rgba, double dpiX, double dpiY,
               std::vector<std::uint8_t>& png);
GSErrCode WritePng(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                   const std::vector<std::uint8_t>& rgba, double dpiX, double dpiY);

} // namespace ImageCodecs
