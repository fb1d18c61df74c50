#include "platform/NameHold.hpp"

#include "platform/PosixFiles.hpp"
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
    std::string why;
    return HoldByName(file, hold, why);
}

HoldOutcome HoldByName(const std::filesystem::path& file, NameHold& hold, std::string& why) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // O_PATH: a folder the user may write into but not list still takes the lock.
    hold.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (hold.folder < 0) {
        why = SystemError("não foi possível abrir a pasta", folder);
        return HoldOutcome::Unavailable;
    }
    hold.lock = HoldName(file.filename().string());
    const std::filesystem::path shown = folder / hold.lock;
    const auto notAFile = [&] {
        why = "a trava " + shown.string() + " não é um arquivo comum";
        return HoldOutcome::Unavailable;
    };
    // A few rounds: each one lost means the holder before removed the file between our opening and our lock.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // What stands there is judged before it is opened: a device is never opened, a link never followed.
        struct stat st {};
        if (::fstatat(hold.folder, hold.lock.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISLNK(st.st_mode)) {
                why = "a trava " + shown.string() + " é uma ligação simbólica";
                return HoldOutcome::Unavailable;
            }
            return notAFile();
        }
        const int fd = ::openat(hold.folder, hold.lock.c_str(),
                                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR)
                return notAFile(); // put there since it was judged
            why = SystemError("não foi possível criar a trava", shown);
            return HoldOutcome::Unavailable;
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return notAFile();
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool elsewhere = errno == EWOULDBLOCK;
            if (!elsewhere)
                why = SystemError("não foi possível travar", shown);
            ::close(fd);
            return elsewhere ? HoldOutcome::HeldElsewhere : HoldOutcome::Unavailable;
        }
        if (StillNamed(hold.folder, hold.lock, fd)) {
            hold.fd = fd;
            return HoldOutcome::Held;
        }
        ::close(fd);
    }
    why = "a trava " + shown.string() + " mudou a cada tentativa de tomá-la";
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
