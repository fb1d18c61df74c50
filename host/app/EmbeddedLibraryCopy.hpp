#pragma once
// The embedded library that goes along with a project saved under another name: copied entry by entry without
// following a symbolic link on either side, so that a link can neither bring a tree from outside into the copy nor
// carry a part onto a file outside the target's folder.

#include "platform/FolderCopy.hpp"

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

// Whether the library folder of the project `to` can exist: its name within what the file system takes. false with the
// reason; checked before anything is written.
bool EmbeddedLibraryNameFits(const std::filesystem::path& to, std::string& why);

// Whether a save of the project `to` may put a library in place of the folder where its library goes: when `to` stands
// (the folder is its own pair's) or nothing stands there. A folder (or anything) there without its project file is the
// user's: a project moved away left it, and what it holds is not ours to replace. false with the reason.
bool LibraryMayBeReplaced(const std::filesystem::path& to, std::string& why);

// Why a save of the project `to` did not put its library in place of the folder standing there (`staged.occupied`):
// the folder is the user's. `targetStood`: the project file stood when the save began.
std::string LibraryKept(const std::filesystem::path& to, const Platform::StagedFolder& staged, bool targetStood);

// The library of the project `from` copied whole beside the project `to` under a temporary name (as
// CopyEmbeddedLibraryNoFollow copies, after the same checks), to be put in place just before the project file, in
// place of the library folder that stands there now when `earlier` is Replace, else only where none stands. What
// killed saves of `to` left of such copies is removed first, also when there is nothing to copy (`to` is `from`, or
// has no library).
bool StageEmbeddedLibrary(const std::filesystem::path& from, const std::filesystem::path& to,
                          Platform::EarlierFolder earlier, Platform::StagedFolder& staged,
                          std::vector<std::string>& leftOut, std::string& why);

} // namespace App
