#pragma once
// The embedded library that goes along with a project saved under another name: copied entry by entry without
// following a symbolic link on either side, so that a link can neither bring a tree from outside into the copy nor
// carry a part onto a file outside the target's folder.

#include <filesystem>
#include <string>
#include <vector>

namespace App {

// Whether the library of `to` can take the one of `from` without writing through a link or into itself: when there is
// a library to copy, the target folder is absent or a real folder that holds no link, and `to` does not lie inside the
// library it would copy. false with the reason; checked before anything is written.
bool EmbeddedLibraryTargetIsPlain(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);

// Copies the library folder of the project `from` beside the project `to`, through folders held open. A library folder
// that is a link, and links and other entries that are neither files nor folders in it, are left out, each named in
// `leftOut`. false with the reason when a folder or a file could not be made or written.
bool CopyEmbeddedLibraryNoFollow(const std::filesystem::path& from, const std::filesystem::path& to,
                                 std::vector<std::string>& leftOut, std::string& why);

} // namespace App
