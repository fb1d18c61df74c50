#pragma once

// What `solvane part FILE [WHAT]` prints about a part file, for people: its header and sections, a script, or its
// parameter list.

#include <filesystem>
#include <string>

namespace HostLibrary {

// WHAT: "sections" (the default: type, name, unique ids and one line per section), "2d", "3d", "parameter-script",
// "description", or "parameters" (sizes A and B and one line per parameter). False with an error for an unreadable
// file or an unknown WHAT.
bool DumpPartFile(const std::filesystem::path& file, const std::string& what, std::string& out, std::string& error);

} // namespace HostLibrary
