#pragma once
// The names a save gives what it leaves beside its target while it runs: temporary files and folders
// (".NAME.solvane-<16 hex>-<8 hex>", the last part a check of NAME and the random part, so that a user's file such as
// ".NAME.backup" never passes for one), the lock file that holds a target by its name (".NAME.solvane-trava-<8
// hex>", the check of the whole NAME) and the journal of a save that replaces a library folder together with its
// project file (".NAME.solvane-diario-<8 hex>", NAME the folder's). NAME is cut to 200 bytes in them, so that they stay
// within the 255 a name may have.

#include <string>
#include <string_view>

namespace Platform {

// A new temporary name for `name`.
std::string TemporaryName(const std::string& name);

// Whether `entry` is a temporary name this program gave for `name`, its check included.
bool IsTemporaryOf(std::string_view entry, const std::string& name);

// The lock file's name for `name`.
std::string HoldName(const std::string& name);

// The journal's name for the library folder `name`.
std::string JournalName(const std::string& name);

} // namespace Platform
