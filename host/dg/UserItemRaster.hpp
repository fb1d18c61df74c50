#pragma once
// A user item's display list drawn into a PNG file, for a person to look at what a preview would show.

#include "dg/PanelState.hpp"

#include <filesystem>
#include <string>

namespace Host {

// The item's size from its rectangle; a white background (the host's), lines with their colour and width, images
// unscaled. False with an error for an item that is not a user item or a failed write.
bool SaveUserItemPng(const ItemState& item, const std::filesystem::path& file, std::string& error);

} // namespace Host
