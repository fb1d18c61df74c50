#pragma once
// A user item's display list drawn into a PNG file, for a person to look at what a preview would show.

#include "dg/PanelState.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Host {

// The item's display list drawn as the PNG file shows it: red, green, blue, alpha per pixel, rows from the top.
struct UserItemPixels {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The pixel's red, green and blue; black outside the image.
    std::array<std::uint8_t, 3> At(std::int32_t x, std::int32_t y) const;
};
// False with an error for an item that is not a user item with a size.
bool RasteriseUserItem(const ItemState& item, UserItemPixels& pixels, std::string& error);

// The item's size from its rectangle; a white background (the host's), lines with their colour and width, images
// unscaled. False with an error for an item that is not a user item or a failed write.
bool SaveUserItemPng(const ItemState& item, const std::filesystem::path& file, std::string& error);

} // namespace Host
