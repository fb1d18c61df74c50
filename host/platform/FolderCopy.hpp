#pragma once
// A folder copied entry by entry without following a symbolic link on either side, walked through descriptors of
// folders held open, so that neither a link nor a folder swapped for one while the copy runs can bring a tree from
// outside into the copy or carry a file onto a folder outside the target.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// Whether `folder` (as its path resolves) is `ancestor` or lies below it, by the folders' identity, so that "..",
// links on the way and other names of one folder are seen through. false when either cannot be opened.
bool FolderIsWithin(const std::filesystem::path& folder, const std::filesystem::path& ancestor);

// Copies the folder `source` to `target` (made 0755 in its parent when absent; its parent's path resolves as given).
// A source that is absent, or the target itself, copies nothing. A source that is a link, and links and entries that
// are neither files nor folders inside it, are left out, each named in `leftOut`. Files larger than maxFileBytes, a
// target folder or file that is a link or of another kind, and a target inside the source (which would copy itself
// without end) fail the copy, false with the reason; the last is refused before anything is written.
bool CopyFolderNoFollow(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::size_t maxFileBytes, std::vector<std::string>& leftOut, std::string& why);

} // namespace Platform
