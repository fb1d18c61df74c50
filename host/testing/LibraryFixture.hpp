#pragma once
// Fixture API of the library area: where special folder 6 is, the built-in table, the parts the host has loaded,
// tool defaults and the toolbox.

#include "api/HostValue.hpp"
#include "library/PartFile.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace Host::Fixture {

// Forgets the loaded parts, an open part and the switches of the library area (files stay on disk).
void ResetLibrary();
void SetSpecialFolder6(const std::filesystem::path& folder);
void SetBuiltInPartIds(bool available);

// The project's library folders, in order.
std::vector<std::filesystem::path> LibraryFolders();
// The file of a loaded part (empty when none), and the part as read from that file.
std::filesystem::path PartFileOf(int libraryIndex);
bool ReadPart(int libraryIndex, HostLibrary::PartFile& part);
int LoadedPartCount();
// Writes a part file into a folder (for sources of derived parts); returns its path.
std::filesystem::path WritePart(const std::filesystem::path& folder, const std::u16string& fileName,
                                const HostLibrary::PartFile& part);

// The stored defaults of a tool: {"fields": {...}, "memo": {"params": [...]}}; null when never changed.
Value ToolDefaults(std::int32_t elementType);
std::int32_t ToolboxMode();

} // namespace Host::Fixture
