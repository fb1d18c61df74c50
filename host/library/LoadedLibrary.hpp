#pragma once

// The parts the host has loaded from the project's library folders. A part keeps its index for the whole session:
// reloading adds new files at the end and marks vanished ones missing, so an index held by an element stays valid.

#include "library/PartFile.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace HostLibrary {

struct LoadedPart {
    std::filesystem::path file;
    PartFile part;
    bool missing = false;
};

struct LoadedLibrary {
    std::filesystem::path embeddedFolder;       // the project's embedded library (empty for an unsaved project)
    std::vector<std::filesystem::path> folders; // the project's library list, in order
    std::vector<LoadedPart> parts;              // index i + 1 is parts[i]
    std::vector<std::string> loadErrors;        // files that are not readable parts, from the last reload
};

// Reads a part file as a library takes it: a readable container whose parameter section, when it has one, reads
// whole. A part refused here is neither listed nor copied into a library, so no project that places it is left
// unable to save.
bool ReadLibraryPartFile(const std::filesystem::path& file, PartFile& part, std::string& error);

// Reads every "*.gsm" file under the embedded library and every listed folder (in list order, files by path within
// a folder).
void ReloadLibrary(LoadedLibrary& library);
// Loads one part file (just written) and returns its index; an already loaded file is read again in place.
int LoadPartFile(LoadedLibrary& library, const std::filesystem::path& file, std::string& error);

const LoadedPart* PartAt(const LoadedLibrary& library, int index);
// First loaded, not missing part with this name / own unique id / file name; 0 when none.
int FindPartByName(const LoadedLibrary& library, const std::u16string& name);
int FindPartByUnId(const LoadedLibrary& library, const std::string& unId);
int FindPartByFileName(const LoadedLibrary& library, const std::u16string& fileName);

} // namespace HostLibrary
