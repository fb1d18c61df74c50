/*
 * Thin wrappers over POSIX descriptor calls that the host's other platform code builds on.
 * OpenRegularFile opens without blocking and then insists on a regular file. ReadAll and WriteAll
 * loop until the whole stream is moved, retrying on EINTR. FolderEntryNames and SyncFolder each
 * open their own descriptor on the folder through openat(folder, "."), so the caller's descriptor
 * is left as it was. Errors come back as false or -1 with errno or a message set, and nothing here
 * throws.
 */
#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

std::string SystemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

int OpenRegularFile(const std::filesystem::path& file, int flags, unsigned mode, std::string& error,
                    std::uintmax_t* size) {
    // O_NONBLOCK is forced on so that opening a FIFO or device cannot hang before the fstat check
    // below can turn it away.
    int fd = ::open(file.c_str(), flags | O_NONBLOCK, mode_t(mode));
    if (fd < 0) {
        error = SystemError("não foi possível abrir", file);
        return -1;
    }
    struct stat st {};
    // A failed fstat is reported with the same "not a regular file" text as a wrong file type.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "não é um arquivo comum: " + file.string();
        ::close(fd);
        return -1;
    }
    // Blocking mode is restored only when the caller did not ask for O_NONBLOCK itself.
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = std::uintmax_t(st.st_size);
    return fd;
}

bool ReadAll(int fd, std::string& bytes, std::size_t maxBytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        // The limit covers what `bytes` already held before the call. With maxBytes 100, 90 bytes
        // held and a 20-byte read, 110 > 100 gives EFBIG, and none of those 20 bytes is appended.
        if (bytes.size() + std::size_t(n) > maxBytes) {
            errno = EFBIG;
            return false;
        }
        bytes.append(buffer, std::size_t(n));
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write only advances past the bytes actually written, and the loop sends the
        // rest.
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool FolderEntryNames(int folder, std::vector<std::string>& names) {
    // A description of its own: a position the caller's descriptor holds in the folder stays where it is.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return false;
    }
    // readdir returns null both at the end and on error, so errno is cleared first and checked
    // afterwards to tell the two apart. Names read before an error stay in `names`.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

void SyncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open or fsync is silently ignored.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace Platform
