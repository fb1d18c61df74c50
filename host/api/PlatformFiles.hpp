#pragma once
// Platform services for files: the per-user private temporary folder and file writes that never follow links.

#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

// The per-user private temporary folder: "solvane-<uid>" inside $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp;
// created 0700; refused when it is a link, not a folder, or not owned by the user. A shared world-writable
// folder is never handed out.
bool PrivateTemporaryFolder(std::filesystem::path& folder, std::string& error);

// A folder below the private temporary folder ("Solvane", "Solvane/calculo"...), each level created 0700 and
// refused when it is a link or not the user's. `relative` must be a plain relative path without "..".
bool PrivateTemporarySubfolder(const std::filesystem::path& relative, std::filesystem::path& folder,
                               std::string& error);

enum class WriteMode { Truncate, Append };

// Writes bytes to a file opened without following a symbolic link at its last component (created 0600 when
// missing). Write and close errors are returned.
bool WriteFileNoFollow(const std::filesystem::path& file, std::string_view bytes, WriteMode mode, std::string& error);

} // namespace Platform
