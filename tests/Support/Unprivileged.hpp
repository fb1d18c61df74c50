#pragma once
// Runs a check as a user whom file modes bind: the superuser ignores them, so a test that runs as root hands the check
// to a child process that has become the unprivileged user 65534 (nobody); any other user runs it in a child as
// itself. The folders the check works in must be that user's and reachable by it (see ReachableBy).

#include <cerrno>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// The user the check runs as.
inline uid_t UnprivilegedUser() {
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}
inline gid_t UnprivilegedGroup() {
    return ::geteuid() == 0 ? 65534 : ::getegid();
}

// Makes `folder` the check user's own, and the folders above it up to `root` passable (not listable) by everyone.
inline void ReachableBy(const std::filesystem::path& root, const std::filesystem::path& folder) {
    for (std::filesystem::path p = folder; p != root && p.has_parent_path(); p = p.parent_path())
        if (p != folder)
            ::chmod(p.c_str(), 0711);
    ::chmod(root.c_str(), 0711);
    [[maybe_unused]] const int ignored = ::chown(folder.c_str(), UnprivilegedUser(), UnprivilegedGroup());
}

enum class CheckRun { Passed, Failed, CannotRun };

// `check` in a child process as the check user; CannotRun (with the reason in `why`) when the child cannot become that
// user or reach `folder`, so that the test can skip rather than pass.
inline CheckRun RunUnprivileged(const std::filesystem::path& folder, const std::function<bool()>& check,
                                std::string& why) {
    const pid_t child = ::fork();
    if (child < 0) {
        why = "fork falhou";
        return CheckRun::CannotRun;
    }
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(77);
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            ::_exit(78);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        why = "não foi possível tornar-se o usuário 65534";
        return CheckRun::CannotRun;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 78) {
        why = "o usuário " + std::to_string(UnprivilegedUser()) + " não alcança " + folder.string();
        return CheckRun::CannotRun;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CheckRun::Passed : CheckRun::Failed;
}

} // namespace TestSupport
