#pragma once
// Runs a check in a child process that sees a tmpfs of a given size at a folder: a disk that fills up. The mount lives
// in a mount namespace of the child's own and vanishes with it, whatever becomes of the check. As root the child
// unshares its mounts; where that is refused (a container without the capability) or the test runs as another user,
// it first becomes root of a user namespace of its own. A machine where neither works is the test's failure, never a
// skip: the check would otherwise never run.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

enum class TmpfsRun { Passed, Failed, CannotMount };

namespace Detail {

inline bool WriteProcFile(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// In the child: a mount namespace of its own, as root of a user namespace when plain root may not have one.
inline bool OwnMountNamespace(std::string& why) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0 && ::unshare(CLONE_NEWNS) == 0)
        return true;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        why = "unshare(CLONE_NEWUSER | CLONE_NEWNS): " + std::string(std::strerror(errno));
        return false;
    }
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        why = "the user namespace's maps: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace Detail

// `check` in a child process with a tmpfs of `bytes` mounted at `folder` (which must exist); CannotMount, with the
// reason in `why`, when the child could not mount it.
inline TmpfsRun RunInSmallTmpfs(const std::filesystem::path& folder, std::size_t bytes,
                                const std::function<bool()>& check, std::string& why) {
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why = "pipe2 failed";
        return TmpfsRun::CannotMount;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        why = "fork failed";
        return TmpfsRun::CannotMount;
    }
    if (child == 0) {
        ::close(report[0]);
        std::string reason;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (!Detail::OwnMountNamespace(reason)) {
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = "mount --make-rprivate /: " + std::string(std::strerror(errno));
        } else if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            reason = "mount -t tmpfs " + folder.string() + ": " + std::string(std::strerror(errno));
        }
        if (!reason.empty()) {
            [[maybe_unused]] const ssize_t w = ::write(report[1], reason.data(), reason.size());
            ::_exit(77);
        }
        ::close(report[1]);
        // The check runs inside the test's own body: nothing may leave the child but its exit.
        bool passed = false;
        try {
            passed = check();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "exception in the check: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "exception in the check\n");
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(passed ? 0 : 1);
    }
    ::close(report[1]);
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
        why.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return TmpfsRun::CannotMount;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TmpfsRun::Passed : TmpfsRun::Failed;
}

} // namespace TestSupport
