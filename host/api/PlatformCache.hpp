#pragma once
// The user's private cache folder and the file steps that downloads kept there need: folders created 0700 and never
// through a link, files replaced through a temporary file and a rename, reads of regular files within a size.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache, else the private temporary folder. Not created.
std::filesystem::path UserCacheFolder();

// UserCacheFolder() / relative, every level created 0700 when missing and refused when it is a link, a file or
// another user's. `relative` must be plain: not absolute, no "..".
bool PrivateCacheSubfolder(const std::filesystem::path& relative, std::filesystem::path& folder, std::string& error);

// Writes the bytes to a temporary file beside the target (0600), flushes it and renames it over the target, so the
// target holds the old or the new bytes, never a mixture. A target that is a link or a folder is refused.
bool ReplaceFileNoFollow(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// A whole regular file (no link at the last component, never blocking on a FIFO or device), refused before reading
// when it holds more than maxBytes.
bool ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes, std::string& error);

} // namespace Platform
