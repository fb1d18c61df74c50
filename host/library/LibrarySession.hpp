#pragma once

// The library list and the loaded parts kept in step with the open project: the project stores its library folders
// and the files of its loaded parts in index order (areas "library"), so a part keeps its index across saving and
// opening, and elements that refer to it by index stay right.

#include "library/LoadedLibrary.hpp"

#include <filesystem>

namespace HostLibrary {

// The loaded library of the open project, rebuilt whenever the project's stored list changed underneath.
LoadedLibrary& SyncedLibrary();
// Writes the folders and the part order back into the project.
void StoreLibrary();
void ForgetLibraryCache();

// Special folder 6: the folder set by a test, else $SOLVANE_DATA_DIR, else $XDG_DATA_HOME/solvane, else
// ~/.local/share/solvane; created 0700 when missing.
bool UserDataFolder(std::filesystem::path& folder);
void SetUserDataFolder(const std::filesystem::path& folder);
// Special folder 13: "<project> - Biblioteca Inserida" beside the project file; empty for an unsaved project.
std::filesystem::path EmbeddedLibraryFolder();
std::filesystem::path EmbeddedLibraryFolderOf(const std::filesystem::path& projectFile);

} // namespace HostLibrary
