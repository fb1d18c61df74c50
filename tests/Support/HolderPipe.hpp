#pragma once
// A named pipe that stand-in programs hold open while they run: each writes its mark into it as it starts and keeps
// it open until it ends, so a test knows when one has started, and that every one that started has ended once the
// pipe reads its end, without asking the clock.

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

struct HolderPipe {
    std::filesystem::path path;
    int fd = -1;           // the reading end, opened before any holder so that none waits to open it
    std::string marks;     // what the holders wrote so far
    bool released = false; // the pipe has read its end: no holder is left

    explicit HolderPipe(std::filesystem::path where) : path(std::move(where)) {
        if (::mkfifo(path.c_str(), 0600) == 0)
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~HolderPipe() {
        if (fd >= 0)
            ::close(fd);
        ::unlink(path.c_str());
    }
    HolderPipe(const HolderPipe&) = delete;
    HolderPipe& operator=(const HolderPipe&) = delete;

    // The shell line with which a stand-in takes the pipe (as its descriptor 3, which the programs it runs or execs
    // inherit) and writes its mark.
    std::string Hold(const std::string& mark = "+") const {
        return "exec 3>'" + path.string() + "'; printf '%s' '" + mark + "' >&3";
    }

    // The marks written so far; never waits.
    const std::string& Marks() {
        Drain();
        return marks;
    }
    // Whether every holder that took the pipe has ended; never waits. Before any holder took it, it reads its end too.
    bool Released() {
        Drain();
        return released;
    }
    // Waits until a holder has written its mark (or every holder that took the pipe has ended without one): whether
    // there are marks. A holder that never comes holds the test until it is ended itself.
    bool WaitMark() {
        pollfd ready{fd, POLLIN, 0};
        // Until a writer has opened it, the pipe reports neither data nor its end: the wait lasts until one does.
        while (fd >= 0 && Marks().empty()) {
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                break;
            if ((ready.revents & POLLHUP) != 0 && Marks().empty())
                break;
        }
        return !marks.empty();
    }
    // Waits until every holder has ended (a holder that never ends holds the test until it is ended itself).
    void WaitReleased() {
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        Drain();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    // Reads what is there up to the end or, while a holder has the pipe open, up to what it wrote so far.
    void Drain() {
        released = false;
        char buffer[256];
        while (fd >= 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                marks.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                released = true;
                return;
            } else if (errno != EINTR) {
                return; // EAGAIN: a holder still has it open
            }
        }
    }
};

} // namespace TestSupport
