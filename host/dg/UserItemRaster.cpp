#include "dg/UserItemRaster.hpp"

#include "api/Image.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Host {

namespace {

struct Canvas {
    UserItemPixels* image = nullptr;

    void Put(std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        if (x < 0 || y < 0 || x >= image->width || y >= image->height)
            return;
        std::uint8_t* p = image->rgba.data() + (std::size_t(y) * std::size_t(image->width) + std::size_t(x)) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

// A line as a row of round dots: good enough to see a preview, not a renderer.
void Line(Canvas& c, double x0, double y0, double x1, double y1, double width, const DrawOp& colour) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, int(std::ceil(length * 2)));
    const double radius = std::max(0.5, width / 2);
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        for (int dy = int(std::floor(-radius)); dy <= int(std::ceil(radius)); ++dy)
            for (int dx = int(std::floor(-radius)); dx <= int(std::ceil(radius)); ++dx)
                if (dx * dx + dy * dy <= radius * radius + 0.25)
                    c.Put(std::int32_t(std::floor(x)) + dx, std::int32_t(std::floor(y)) + dy, colour.r, colour.g,
                          colour.b);
    }
}

} // namespace

std::array<std::uint8_t, 3> UserItemPixels::At(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0};
    const std::uint8_t* p = rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {p[0], p[1], p[2]};
}

bool RasteriseUserItem(const ItemState& item, UserItemPixels& pixels, std::string& error) {
    // User items are at most a dialog's size; a larger rectangle is a damaged resource, not an image to allocate.
    if (item.type != "userItem" || item.rect.width < 1 || item.rect.height < 1 || item.rect.width > 16384 ||
        item.rect.height > 16384) {
        error = "não é um item de usuário com tamanho";
        return false;
    }
    pixels.width = item.rect.width;
    pixels.height = item.rect.height;
    pixels.rgba.assign(std::size_t(pixels.width) * std::size_t(pixels.height) * 4, 255);
    Canvas canvas{&pixels};
    DrawOp colour;
    colour.r = colour.g = colour.b = 0;
    double width = 1.0, penX = 0.0, penY = 0.0;
    for (const DrawOp& op : item.drawing) {
        switch (op.kind) {
        case DrawOp::Color:
            colour = op;
            break;
        case DrawOp::Width:
            width = op.x;
            break;
        case DrawOp::MoveTo:
            penX = op.x, penY = op.y;
            break;
        case DrawOp::LineTo:
            Line(canvas, penX, penY, op.x, op.y, width, colour);
            penX = op.x, penY = op.y;
            break;
        case DrawOp::Image:
            // Native images keep their rows from the bottom.
            for (std::int32_t row = 0; row < op.imageHeight; ++row)
                for (std::int32_t col = 0; col < op.imageWidth; ++col) {
                    const std::uint8_t* p =
                        op.imageBytes.data() +
                        (std::size_t(op.imageHeight - 1 - row) * std::size_t(op.imageWidth) + std::size_t(col)) * 4;
                    if (p[3] > 0)
                        canvas.Put(std::int32_t(op.x) + col, std::int32_t(op.y) + row, p[2], p[1], p[0]);
                }
            break;
        }
    }
    return true;
}

bool SaveUserItemPng(const ItemState& item, const std::filesystem::path& file, std::string& error) {
    UserItemPixels pixels;
    if (!RasteriseUserItem(item, pixels, error))
        return false;
    std::unique_ptr<GX::PixMap, void (*)(GX::PixMap*)> pixMap(GX::CreatePixMap(pixels.width, pixels.height, 72, 72),
                                                              GX::DeletePixMap);
    if (!pixMap) {
        error = "sem memória para a imagem";
        return false;
    }
    for (std::int32_t y = 0; y < pixels.height; ++y)
        for (std::int32_t x = 0; x < pixels.width; ++x) {
            const std::uint8_t* from = pixels.rgba.data() + (std::size_t(y) * std::size_t(pixels.width) + x) * 4;
            std::uint8_t* to = GX::PixMapBaseAddress(pixMap.get()) +
                               std::size_t(y) * std::size_t(GX::PixMapBytesPerRow(pixMap.get())) + std::size_t(x) * 4;
            to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
        }
    if (GX::WritePixMapToFile(pixMap.get(), file, FTM::FileTypeForMime("image/png")) != NoError) {
        error = "não foi possível gravar " + file.string();
        return false;
    }
    return true;
}

} // namespace Host
