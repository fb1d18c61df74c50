#pragma once

#include "Photometry/RgbaImage.hpp"

#include "api/Errors.hpp"
#include "api/Image.hpp"

#include <filesystem>

namespace Kandelor::Archicad {

// Reads any image the host's library reads, sampled down (nearest pixel) so that its longer side is at most
// maxSize. APIERR_GENERAL when the file is no readable image.
GSErrCode LoadImageFile(const std::filesystem::path& location, int32_t maxSize, RgbaImage& image);
// PNG at 72 dpi. APIERR_BADPARS for an empty image, APIERR_MEMFULL when no pixmap can be made, APIERR_GENERAL
// for a pixmap layout this code does not know; otherwise the code of the file write.
GSErrCode WritePngFile(const RgbaImage& image, const std::filesystem::path& location);
// 1: pixels stored as blue, green, red, alpha; 2: alpha, red, green, blue; 0: neither, or no memory.
int32_t PixMapChannelOrder(GX::PixMap* pixMap);

} // namespace Kandelor::Archicad
