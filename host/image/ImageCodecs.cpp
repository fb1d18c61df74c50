#include "image/ImageCodecs.hpp"

#include "api/Image.hpp"
#include "api/PlatformFiles.hpp"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace ImageCodecs {

namespace {

// The largest file the library reads; an image beyond the pixel limit is refused anyway.
constexpr std::uintmax_t MaxFileBytes = std::uintmax_t(512) * 1024 * 1024;

bool SizeAllowed(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= GX::MaxImageSide && height <= GX::MaxImageSide &&
           width * height <= GX::MaxImagePixels;
}

struct ByteReader {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// Problems surface as a failed decode; nothing is printed.
[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarn(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<ByteReader*>(png_get_io_ptr(png));
    if (reader->size - reader->at < count)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->at, count);
    reader->at += count;
}

bool DecodePng(std::string_view bytes, Decoded& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    ByteReader reader{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    std::vector<png_bytep> rows;
    Decoded result;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_set_user_limits(png, GX::MaxImageSide, GX::MaxImageSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!SizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_bit_depth(png, info) < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    result.width = static_cast<std::int32_t>(width);
    result.height = static_cast<std::int32_t>(height);
    result.rgba.resize(size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = result.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image = std::move(result);
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegSilence(j_common_ptr, int) {}

bool DecodeJpeg(std::string_view bytes, Decoded& image) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegExit;
    error.manager.emit_message = JpegSilence;
    Decoded result;
    std::vector<std::uint8_t> row;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !SizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    result.width = static_cast<std::int32_t>(info.output_width);
    result.height = static_cast<std::int32_t>(info.output_height);
    result.rgba.resize(size_t(result.width) * result.height * 4);
    row.resize(size_t(result.width) * 3);
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&info, &rowPointer, 1);
        std::uint8_t* out = &result.rgba[y * result.width * 4];
        for (std::int32_t x = 0; x < result.width; ++x) {
            out[x * 4] = row[size_t(x) * 3];
            out[x * 4 + 1] = row[size_t(x) * 3 + 1];
            out[x * 4 + 2] = row[size_t(x) * 3 + 2];
            out[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image = std::move(result);
    return true;
}

int GifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<ByteReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), reader->size - reader->at);
    std::memcpy(out, reader->data + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// The first frame only, on a transparent canvas of the logical screen's size.
bool DecodeGif(std::string_view bytes, Decoded& image) {
    ByteReader reader{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, GifRead, &error);
    if (!gif)
        return false;
    auto fail = [&]() {
        DGifCloseFile(gif, &error);
        return false;
    };
    if (!SizeAllowed(gif->SWidth, gif->SHeight))
        return fail();
    Decoded result;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    int transparent = -1;
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return fail();
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                return fail();
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
                GraphicsControlBlock block;
                if (DGifExtensionToGCB(extension[0], extension + 1, &block) == GIF_OK)
                    transparent = block.TransparentColor;
            }
            while (extension)
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                    return fail();
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return fail();
            const GifImageDesc& desc = gif->Image;
            const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (!map || desc.Width < 1 || desc.Height < 1 || desc.Left < 0 || desc.Top < 0 ||
                desc.Left + desc.Width > gif->SWidth || desc.Top + desc.Height > gif->SHeight)
                return fail();
            result.rgba.assign(size_t(result.width) * result.height * 4, 0);
            std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
            std::vector<int> order;
            if (desc.Interlace) {
                const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int y = start[pass]; y < desc.Height; y += step[pass])
                        order.push_back(y);
            } else {
                for (int y = 0; y < desc.Height; ++y)
                    order.push_back(y);
            }
            for (int y : order) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                    return fail();
                std::uint8_t* out = &result.rgba[(size_t(desc.Top + y) * result.width + desc.Left) * 4];
                for (int x = 0; x < desc.Width; ++x) {
                    const int index = line[static_cast<size_t>(x)];
                    if (index == transparent || index >= map->ColorCount)
                        continue;
                    out[x * 4] = map->Colors[index].Red;
                    out[x * 4 + 1] = map->Colors[index].Green;
                    out[x * 4 + 2] = map->Colors[index].Blue;
                    out[x * 4 + 3] = 255;
                }
            }
            DGifCloseFile(gif, &error);
            image = std::move(result);
            return true;
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return fail();
}

void PngWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
void PngFlush(png_structp) {}

} // namespace

bool DecodeBytes(std::string_view bytes, Decoded& image) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 8 && png_sig_cmp(b, 0, 8) == 0)
        return DecodePng(bytes, image);
    if (bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return DecodeJpeg(bytes, image);
    if (bytes.size() >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
        return DecodeGif(bytes, image);
    return false;
}

bool DecodeFile(const std::filesystem::path& file, Decoded& image) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > MaxFileBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return false;
    return DecodeBytes(bytes, image);
}

bool EncodePng(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rgba, double dpiX, double dpiY,
               std::vector<std::uint8_t>& out) {
    if (!SizeAllowed(width, height) || rgba.size() < size_t(width) * height * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    out.clear();
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Dots per inch to pixels per metre.
    png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(dpiX / 0.0254)),
                 static_cast<png_uint_32>(std::lround(dpiY / 0.0254)), PNG_RESOLUTION_METER);
    for (std::int32_t y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

GSErrCode WritePng(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                   const std::vector<std::uint8_t>& rgba, double dpiX, double dpiY) {
    std::vector<std::uint8_t> png;
    if (!EncodePng(width, height, rgba, dpiX, dpiY, png))
        return APIERR_GENERAL;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    return Platform::WriteFileNoFollow(file, bytes, Platform::WriteMode::Truncate, error) ? NoError : APIERR_GENERAL;
}

} // namespace ImageCodecs
