#include "LibraryParts/ImageFiles.hpp"

#include <algorithm>

namespace Kandelor::Archicad {

int32_t PixMapChannelOrder(GX::PixMap* pixMap) {
    uint8_t* memory = pixMap ? GX::PixMapBaseAddress(pixMap) : nullptr;
    if (!memory)
        return 0;
    const uint8_t probe[4] = {0x11, 0x22, 0x33, 0x44};
    std::copy(probe, probe + 4, memory);
    GX::Pixel pixel;
    if (!GX::GetPixel(pixMap, 0, 0, pixel))
        return 0;
    if (pixel.alpha == 0x44 && pixel.red == 0x33 && pixel.green == 0x22 && pixel.blue == 0x11)
        return 1;
    if (pixel.alpha == 0x11 && pixel.red == 0x22 && pixel.green == 0x33 && pixel.blue == 0x44)
        return 2;
    return 0;
}

GSErrCode LoadImageFile(const std::filesystem::path& location, int32_t maxSize, RgbaImage& image) {
    GX::Image* source = nullptr;
    if (GX::ImageFromFile(location, source) != NoError || !source)
        return APIERR_GENERAL;
    GX::PixMap* pixMap = GX::ImageToPixMap(source);
    GX::DeleteImage(source);
    if (!pixMap)
        return APIERR_GENERAL;
    const int32_t width = GX::PixMapWidth(pixMap), height = GX::PixMapHeight(pixMap);
    if (width < 1 || height < 1) {
        GX::DeletePixMap(pixMap);
        return APIERR_GENERAL;
    }
    const int64_t m = std::max(maxSize, 1);
    const int64_t longer = std::max(width, height);
    const int32_t step = static_cast<int32_t>(std::max<int64_t>(1, (longer + m - 1) / m));
    RgbaImage result;
    result.width = (width + step - 1) / step;
    result.height = (height + step - 1) / step;
    result.pixels.assign(static_cast<size_t>(result.width) * result.height * 4, 0);
    for (int32_t y = 0; y < result.height; ++y)
        for (int32_t x = 0; x < result.width; ++x) {
            GX::Pixel pixel;
            if (!GX::GetPixel(pixMap, x * step, y * step, pixel))
                continue;
            uint8_t* out = &result.pixels[(static_cast<size_t>(y) * result.width + x) * 4];
            out[0] = pixel.red;
            out[1] = pixel.green;
            out[2] = pixel.blue;
            out[3] = pixel.alpha;
        }
    GX::DeletePixMap(pixMap);
    image = std::move(result);
    return NoError;
}

GSErrCode WritePngFile(const RgbaImage& image, const std::filesystem::path& location) {
    if (image.pixels.empty() || image.width < 1 || image.height < 1 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return APIERR_BADPARS;
    GX::PixMap* pixMap = GX::CreatePixMap(image.width, image.height, 72.0, 72.0);
    if (!pixMap)
        return APIERR_MEMFULL;
    const int32_t order = PixMapChannelOrder(pixMap);
    uint8_t* memory = GX::PixMapBaseAddress(pixMap);
    const int32_t pitch = GX::PixMapBytesPerRow(pixMap);
    if (order == 0 || !memory || pitch < image.width * 4) {
        GX::DeletePixMap(pixMap);
        return APIERR_GENERAL;
    }
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            uint8_t* q = memory + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
            if (order == 1) {
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                q[3] = p[3];
            } else {
                q[0] = p[3];
                q[1] = p[0];
                q[2] = p[1];
                q[3] = p[2];
            }
        }
    const GSErrCode result = GX::WritePixMapToFile(pixMap, location, FTM::FileTypeForMime("image/png"));
    GX::DeletePixMap(pixMap);
    return result;
}

} // namespace Kandelor::Archicad
