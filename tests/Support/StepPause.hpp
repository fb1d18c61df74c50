#pragma once
// Holds a program at a named step of the host (SOLVANE_TEST_PAUSE, see host/platform/TestPause.hpp), so that a test
// can make a race certain: it learns when the program has arrived, does what must happen meanwhile, and lets it go.
// Nothing waits on a clock: arrival is a line through a FIFO, or the program's end through its pidfd.

#include <cerrno>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fcntl.h>

namespace TestSupport {

class StepPause {
public:
    StepPause(const std::filesystem::path& folder, std::string step) : folder(folder), step(std::move(step)) {
        std::filesystem::create_directories(folder);
        ::mkfifo((folder / "chegou").c_str(), 0600);
        ::mkfifo((folder / "siga").c_str(), 0600);
        // Read and write: the FIFO never shows an end, so the program can open it without waiting and our read waits
        // for its line.
        arrived = ::open((folder / "chegou").c_str(), O_RDWR | O_CLOEXEC);
    }
    ~StepPause() {
        if (arrived >= 0)
            ::close(arrived);
    }
    StepPause(const StepPause&) = delete;
    StepPause& operator=(const StepPause&) = delete;

    // The environment entry that makes a program stop at the step.
    std::string Environment() const { return "SOLVANE_TEST_PAUSE=" + step + ":" + folder.string(); }

    // Waits until the program `pid` has arrived at the step (true), or has ended without arriving (false; it is left
    // to be reaped).
    bool WaitForArrival(pid_t pid) {
        if (arrived < 0)
            return false;
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        pollfd watched[2] = {{arrived, POLLIN, 0}, {ended, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(watched, ended >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            break;
        }
        if (ended >= 0)
            ::close(ended);
        if ((watched[0].revents & POLLIN) == 0)
            return false;
        std::string line;
        char c = 0;
        while (::read(arrived, &c, 1) == 1 && c != '\n')
            line += c;
        return line == step;
    }

    // Lets the program go on.
    void Release() {
        const int go = ::open((folder / "siga").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (go < 0)
            return;
        [[maybe_unused]] const ssize_t written = ::write(go, "1", 1);
        ::close(go);
    }

private:
    std::filesystem::path folder;
    std::string step;
    int arrived = -1;
};

} // namespace TestSupport
