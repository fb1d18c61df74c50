#pragma once
// Where the host's special folders are.

#include <filesystem>

namespace Host {

// Folder 6: a per-user data folder: the setting (tests), else $SOLVANE_DATA_DIR, else $XDG_DATA_HOME/solvane, else
// ~/.local/share/solvane.
std::filesystem::path& UserDataFolderSetting();
std::filesystem::path UserDataFolder();
// Folder 13: "<project name> - Biblioteca Inserida" beside the project file (none for an unsaved project).
std::filesystem::path EmbeddedLibraryFolder();

} // namespace Host
