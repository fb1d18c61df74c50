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

} // namespace HostLibrary
