#include "api/Image.hpp"

#include "image/ImageCodecs.hpp"

#include <cstdio>
#include <cstring>
#include <new>

namespace GX {

struct Image {
    ImageCodecs::Decoded decoded; // R, G, B, A rows from the top
};

struct PixMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerRow = 0;
    double dpiX = 72.0;
    double dpiY = 72.0;
    std::vector<std::uint8_t> memory; // B, G, R, A
};

GSErrCode ImageFromFile(const std::filesystem::path& file, Image*& image) {
    image = nullptr;
    ImageCodecs::Decoded decoded;
    if (!ImageCodecs::DecodeFile(file, decoded))
        return APIERR_GENERAL;
    image = new (std::nothrow) Image{std::move(decoded)};
    return image ? NoError : APIERR_MEMFULL;
}

GSErrCode ImageFromMemory(std::string_view bytes, Image*& image) {
    image = nullptr;
    ImageCodecs::Decoded decoded;
    if (!ImageCodecs::DecodeBytes(bytes, decoded))
        return APIERR_GENERAL;
    image = new (std::nothrow) Image{std::move(decoded)};
    return image ? NoError : APIERR_MEMFULL;
}

std::int32_t ImageWidth(const Image* image) {
    return image ? image->decoded.width : 0;
}
std::int32_t ImageHeight(const Image* image) {
    return image ? image->decoded.height : 0;
}

PixMap* ImageToPixMap(const Image* image) {
    if (!image || image->decoded.width < 1 || image->decoded.height < 1)
        return nullptr;
    PixMap* pixMap = CreatePixMap(image->decoded.width, image->decoded.height, 72.0, 72.0);
    if (!pixMap)
        return nullptr;
    const std::vector<std::uint8_t>& rgba = image->decoded.rgba;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        pixMap->memory[i] = rgba[i + 2];
        pixMap->memory[i + 1] = rgba[i + 1];
        pixMap->memory[i + 2] = rgba[i];
        pixMap->memory[i + 3] = rgba[i + 3];
    }
    return pixMap;
}

void DeleteImage(Image* image) {
    delete image;
}

PixMap* CreatePixMap(std::int32_t width, std::int32_t height, double dpiX, double dpiY) {
    if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide ||
        std::int64_t(width) * height > MaxImagePixels)
        return nullptr;
    PixMap* pixMap = new (std::nothrow) PixMap;
    if (!pixMap)
        return nullptr;
    pixMap->width = width;
    pixMap->height = height;
    pixMap->bytesPerRow = width * 4;
    pixMap->dpiX = dpiX;
    pixMap->dpiY = dpiY;
    try {
        pixMap->memory.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        delete pixMap;
        return nullptr;
    }
    return pixMap;
}

void DeletePixMap(PixMap* pixMap) {
    delete pixMap;
}
std::int32_t PixMapWidth(const PixMap* pixMap) {
    return pixMap ? pixMap->width : 0;
}
std::int32_t PixMapHeight(const PixMap* pixMap) {
    return pixMap ? pixMap->height : 0;
}
std::uint8_t* PixMapBaseAddress(PixMap* pixMap) {
    return pixMap && !pixMap->memory.empty() ? pixMap->memory.data() : nullptr;
}
std::int32_t PixMapBytesPerRow(const PixMap* pixMap) {
    return pixMap ? pixMap->bytesPerRow : 0;
}

bool GetPixel(const PixMap* pixMap, std::int32_t x, std::int32_t y, Pixel& pixel) {
    if (!pixMap || x < 0 || y < 0 || x >= pixMap->width || y >= pixMap->height)
        return false;
    const std::uint8_t* p = &pixMap->memory[static_cast<size_t>(y) * pixMap->bytesPerRow + static_cast<size_t>(x) * 4];
    pixel = {p[3], p[2], p[1], p[0]};
    return true;
}

GSErrCode WritePixMapToFile(const PixMap* pixMap, const std::filesystem::path& file, std::int32_t fileType) {
    if (!pixMap || pixMap->memory.empty())
        return APIERR_BADPARS;
    if (fileType != FTM::PngFileType)
        return APIERR_BADPARS;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(pixMap->width) * pixMap->height * 4);
    for (std::int32_t y = 0; y < pixMap->height; ++y)
        for (std::int32_t x = 0; x < pixMap->width; ++x) {
            const std::uint8_t* p = &pixMap->memory[static_cast<size_t>(y) * pixMap->bytesPerRow + x * 4];
            std::uint8_t* q = &rgba[(static_cast<size_t>(y) * pixMap->width + x) * 4];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    return ImageCodecs::WritePng(file, pixMap->width, pixMap->height, rgba, pixMap->dpiX, pixMap->dpiY);
}

} // namespace GX

namespace FTM {

std::int32_t FileTypeForMime(std::string_view mime) {
    return mime == "image/png" ? PngFileType : UnknownFileType;
}

} // namespace FTM
