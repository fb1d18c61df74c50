#include "platform/NameHold.hpp"

#include "platform/SaveNames.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool StillNamed(int folder, const std::string& name, int fd) {
    struct stat held {
    }, now{};
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

} // namespace

NameHold::~NameHold() {
    // Removed while still locked: a run that opened the old file before sees, once it has the lock, that the name no
    // longer leads to it, and takes a new one.
    if (fd >= 0 && StillNamed(folder, lock, fd))
        ::unlinkat(folder, lock.c_str(), 0);
    if (fd >= 0)
        ::close(fd);
    if (folder >= 0)
        ::close(folder);
}

HoldOutcome HoldByName(const std::filesystem::path& file, NameHold& hold) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // O_PATH: a folder the user may write into but not list still takes the lock.
    hold.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (hold.folder < 0)
        return HoldOutcome::Unavailable;
    hold.lock = HoldName(file.filename().string());
    // A few rounds: each one lost means the holder before removed the file between our opening and our lock.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd =
            ::openat(hold.folder, hold.lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            return HoldOutcome::Unavailable;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return HoldOutcome::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool elsewhere = errno == EWOULDBLOCK;
            ::close(fd);
            return elsewhere ? HoldOutcome::HeldElsewhere : HoldOutcome::Unavailable;
        }
        if (StillNamed(hold.folder, hold.lock, fd)) {
            hold.fd = fd;
            return HoldOutcome::Held;
        }
        ::close(fd);
    }
    return HoldOutcome::Unavailable;
}

void RemoveStaleHold(int folder, const std::string& name) {
    const std::string lock = HoldName(name);
    const int fd = ::openat(folder, lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, lock, fd))
        ::unlinkat(folder, lock.c_str(), 0);
    ::close(fd);
}

} // namespace Platform
