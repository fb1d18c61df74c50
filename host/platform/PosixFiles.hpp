#pragma once
// File-descriptor steps shared by the host's file reads and writes: descriptors closed when they go, error texts,
// opening regular files only, and writing every byte.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Platform {

// A descriptor closed when it goes.
struct FileDescriptor {
    int fd = -1;
    FileDescriptor() = default;
    explicit FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd = other.fd;
            other.fd = -1;
        }
        return *this;
    }
    ~FileDescriptor() { Close(); }
    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool Valid() const { return fd >= 0; }
};

// "<what> <path>: <reason from errno>".
std::string SystemError(const std::string& what, const std::filesystem::path& path);

// Opens with `flags` (and `mode` when creating) without blocking on a FIFO or device, and accepts only a regular
// file (then switched back to blocking), whose size goes to `size` when
// given; -1 with `error` set otherwise.
int OpenRegularFile(const std::filesystem::path& file, int flags, unsigned mode, std::string& error,
                    std::uintmax_t* size = nullptr);

// Reads to the end of the descriptor, appending to `bytes`; false with errno set on a read error, or EFBIG when
// more than maxBytes arrive.
bool ReadAll(int fd, std::string& bytes, std::size_t maxBytes);

// Creates the folder 0700 when missing; accepts it only as a real folder (not a link) owned by the user, and closes
// it to others.
bool EnsurePrivateFolder(const std::filesystem::path& folder, std::string& error);

// base / relative, each level below base made private as EnsurePrivateFolder does; `relative` may not be absolute
// or climb with "..".
bool EnsurePrivateSubfolders(const std::filesystem::path& base, const std::filesystem::path& relative,
                             std::filesystem::path& folder, std::string& error);

// Writes all of `bytes`, retrying after interrupts; false with errno set on a write error.
bool WriteAll(int fd, std::string_view bytes);

// The names of the entries of the folder held by `folder` ("." and ".." left out), appended to `names` in the order
// the folder gives them; false when it cannot be listed to its end.
bool FolderEntryNames(int folder, std::vector<std::string>& names);

// Brings the entries of the folder held by `folder` (renames, removals) to disk, so that they reach it in the order
// they were made. Best effort: a folder the user may write into but not list cannot be opened for it.
void SyncFolder(int folder);

} // namespace Platform
