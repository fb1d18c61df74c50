#pragma once
// A save target held by its name, whether the file exists yet or not, so that two saves to one new file never write
// it at once: an exclusive, non-waiting flock on a lock file beside it (see SaveNames.hpp), which the hold removes when
// it ends. A lock file left by a killed run holds nothing; the next hold or save of the name removes it.

#include <filesystem>
#include <string>

namespace Platform {

struct NameHold {
    int folder = -1; // the target's folder, held open
    int fd = -1;     // the lock file, locked
    std::string lock;
    NameHold() = default;
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;
    ~NameHold(); // removes the lock file and lets it go
};

enum class HoldOutcome {
    Held,
    HeldElsewhere, // another process holds the name
    Unavailable,   // no lock file can be held there: its folder is absent or closed to writing, or a link, a FIFO, a
                   // folder or anything but a regular file stands under the lock file's name (never followed, never
                   // waited on)
};

HoldOutcome HoldByName(const std::filesystem::path& file, NameHold& hold);
// The same, with why the name could not be held when Unavailable.
HoldOutcome HoldByName(const std::filesystem::path& file, NameHold& hold, std::string& why);

// Removes the lock file of `name` in the folder held by `folder` when it is a killed run's: a regular file of the
// user's own, with one name, that no one holds.
void RemoveStaleHold(int folder, const std::string& name);

} // namespace Platform
