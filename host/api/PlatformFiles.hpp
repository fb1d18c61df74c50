#pragma once
// Platform services for files: the per-user private temporary folder and file writes that never follow links.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// The per-user private temporary folder: "solvane-<uid>" inside $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp;
// created 0700; refused when it is a link, not a folder, or not owned by the user. A shared world-writable
// folder is never handed out. The folder it lies in, resolved, and each one above must be root's or the user's and
// closed to writing by others unless sticky, so that no other user can rename the private folder and put one of
// their own in its place: a runtime folder that fails this gives way to the next candidate, a TMPDIR or /tmp that
// fails it is refused, naming the folder.
bool PrivateTemporaryFolder(std::filesystem::path& folder, std::string& error);

// A folder below the private temporary folder ("Solvane", "Solvane/calculo"...), each level created 0700 and
// refused when it is a link or not the user's. `relative` must be a plain relative path without "..".
bool PrivateTemporarySubfolder(const std::filesystem::path& relative, std::filesystem::path& folder,
                               std::string& error);

// The per-user private folder for large temporary files (a calculation's scene, points and outputs): "solvane-<uid>"
// inside $TMPDIR, else /var/tmp, else /tmp, never the runtime folder (a small tmpfs); the same checks as above (a
// /var/tmp that fails them gives way to /tmp).
bool PrivateLargeTemporaryFolder(std::filesystem::path& folder, std::string& error);
bool PrivateLargeTemporarySubfolder(const std::filesystem::path& relative, std::filesystem::path& folder,
                                    std::string& error);

enum class WriteMode { Truncate, Append };

// Writes bytes to a file opened without following a symbolic link at its last component and without blocking
// (created 0600 when missing). Only a regular file with a single name is written: a FIFO, a device or a hard link
// planted at the path is refused untouched. Write and close errors are returned.
bool WriteFileNoFollow(const std::filesystem::path& file, std::string_view bytes, WriteMode mode, std::string& error);

// Reads a whole regular file opened without following a link at its last component and without blocking (a FIFO
// or device is refused at once); a file larger than maxBytes is refused.
bool ReadFileNoFollow(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes, std::string& error);

// An exclusive lock on a folder, held until the record is destroyed or released; closed in child processes.
struct FolderLock {
    int fd = -1;
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    FolderLock(FolderLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();
};

enum class LockOutcome {
    Locked,
    Busy,
    Failed,
    Refused, // a link or another user's folder on the way
};

// Takes the lock without waiting: Busy when another holder (this process included) has it.
LockOutcome LockFolder(const std::filesystem::path& folder, FolderLock& lock, std::string& error);
void ReleaseFolder(FolderLock& lock);

// A run's working folder opened once and locked through that same descriptor, which the run then works through: a
// folder renamed on its way afterwards cannot send it elsewhere. Missing levels are created 0700. Below the user's
// private temporary folder ("solvane-<uid>" in the path) each level from that one down is opened from the one above
// without following a link, and must be the user's and closed to others; elsewhere the folder itself is opened so
// and must be the user's.
LockOutcome LockWorkFolder(const std::filesystem::path& folder, FolderLock& lock, std::string& error);
// Removes the entries of the locked folder that are not folders and that `pick` (when set) picks, through its
// descriptor: a link goes itself, never what it names.
void RemoveFilesIn(const FolderLock& lock, const std::function<bool(const std::string&)>& pick = {});
// Removes one entry (a plain name) of the locked folder through its descriptor.
bool RemoveFileIn(const FolderLock& lock, const std::string& name);
// A path that reaches the locked folder through its descriptor, never through its name again; empty where the system
// has none (no /proc).
std::filesystem::path HeldFolderPath(const FolderLock& lock);

struct NameHold; // the platform's hold of a name, see HoldFileName

// A file's name held by this run, whether the file exists yet or not, until the record (and every copy of it) goes.
struct HeldFileName {
    std::shared_ptr<NameHold> hold;
};

enum class FileNameHold {
    Held,
    HeldElsewhere, // another run (or another hold of this one) has the name
    Unavailable,   // the folder takes no lock file (absent, closed to writing)
};

// Holds `file`'s name with an exclusive, non-waiting lock on a lock file beside it (".NAME.solvane-trava-..."), which
// goes when the hold ends; one left by a killed run holds nothing. Two runs that hold a name before they write a file
// of that name never write it at once.
FileNameHold HoldFileName(const std::filesystem::path& file, HeldFileName& held);

} // namespace Platform
