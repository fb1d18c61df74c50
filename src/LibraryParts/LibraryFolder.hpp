#pragma once

// The add-on's own library folder, "Solvane Library" in host special folder 6, kept in the project's library list;
// and the move from its former name, "Kandelor Library".

#include "AddOn/HostReaders.hpp"

#include "api/Errors.hpp"
#include "api/Folders.hpp"

#include <cstdint>

namespace Kandelor::Archicad {

inline constexpr const char* kAddOnLibraryFolderName = "Solvane Library";
inline constexpr const char* kLegacyLibraryFolderName = "Kandelor Library";

// Special folder 6 + "Solvane Library"; does not touch the disk. On failure the location is unchanged.
GSErrCode AddOnLibraryFolder(IO::Location& location);
// Creates the folder when missing (0x81060001 when it cannot be created or written) and adds it to the project's
// library list unless it is there.
GSErrCode AddLibraryFolderToProject(const IO::Location& location);
GSErrCode EnsureAddOnLibraryLoaded();
GSErrCode OpenAddOnLibraryFolder(IO::Location& location);

// Project events: 1 new project, 4 project opened run the migration; every event returns 0.
GSErrCode OnProjectEvent(std::int32_t event);
void MigrateLibraryFolder();

} // namespace Kandelor::Archicad
