#pragma once
// A resource folder for dialog tests: the shipped strings and icons plus one dialog of the test's own, made the
// host's resource folder.

#include "project/ResourceModule.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace HostTest {

inline void UseDialogResources(const std::filesystem::path& root, int dialogId, const char* dialogJson) {
    auto folder = root / "resources";
    std::filesystem::create_directories(folder / "dialogs");
    std::filesystem::copy_file(SOLVANE_SOURCE_DIR "/resources/strings.json", folder / "strings.json");
    std::filesystem::copy_file(SOLVANE_SOURCE_DIR "/resources/icons.json", folder / "icons.json");
    std::ofstream(folder / "dialogs" / (std::to_string(dialogId) + ".json")) << dialogJson;
    Host::SetResourceFolder(folder);
}

} // namespace HostTest
