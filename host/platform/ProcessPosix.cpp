#include "api/PlatformProcess.hpp"

#include "platform/PosixFiles.hpp"
#include "platform/TestSteps.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd (old kernels), children are checked for their end this often while the runner waits.
constexpr std::chrono::milliseconds kReapStep{10};
// After a kill, how long RunAndCapture waits for the child to be reaped.
constexpr std::chrono::milliseconds kKillGrace{2000};
constexpr std::size_t kReadPiece = 4096;

struct RunningChild {
    pid_t pid = -1;
    bool reaped = false;
    bool killed = false;
    FileDescriptor errorPipe;  // read end, non-blocking
    FileDescriptor exitSignal; // a pidfd: readable once the child has ended
    ChildResult result;
};

// A descriptor that becomes readable when the child ends (close-on-exec by definition); -1 where the kernel has none.
int OpenExitSignal(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Our redirected files live in a private folder: never through a planted link, never blocking on a FIFO.
int OpenFile(const std::string& path, bool forWriting) {
    if (path.empty())
        return ::open("/dev/null", (forWriting ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    std::string error;
    if (forWriting)
        return OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644, error);
    return OpenRegularFile(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0, error);
}

std::vector<char*> PointerVector(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Moves `fd` to standard descriptor `target` in a forked child; async-signal-safe. A copy above the standard
// descriptors first, so that a descriptor already in place loses its close-on-exec flag as well.
bool PlaceDescriptor(int fd, int target) {
    const int high = ::fcntl(fd, F_DUPFD, 10);
    return high >= 0 && ::dup2(high, target) == target;
}

// What the child needs between vfork and execve, all prepared by the host beforehand.
struct ChildStart {
    const char* path = nullptr;
    char** argv = nullptr;
    char** envp = nullptr;
    const char* folder = nullptr; // nullptr: the host's
    int in = -1, out = -1, err = -1;
    int report = -1; // the child writes its errno here when it cannot start the program
    pid_t parent = 0;
};

// The child's side: only async-signal-safe calls, and no write to the host's memory, which it still borrows.
[[noreturn]] void StartChild(const ChildStart& start) noexcept {
    int failure = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != start.parent)
        ::_exit(127);
    ::setpgid(0, 0);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        ::sigaction(s, &defaults, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (!PlaceDescriptor(start.in, 0) || !PlaceDescriptor(start.out, 1) || !PlaceDescriptor(start.err, 2) ||
        (start.folder && ::chdir(start.folder) != 0)) {
        failure = errno;
    } else {
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < 4096; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        ::execve(start.path, start.argv, start.envp);
        failure = errno;
    }
    [[maybe_unused]] const ssize_t w = ::write(start.report, &failure, sizeof failure);
    ::_exit(127);
}

// Starts the job with the given standard streams. The child gets its own process group so that a cancel reaches
// anything it started, default signal handling, an empty signal mask, no other descriptor of the host, and is killed
// when the host dies, so that no orphan keeps writing into the working folder.
bool Spawn(const ChildJob& job, int in, int out, int err, pid_t& pid) {
    // A relative program is the host's, as the Windows host starts it, not one inside the child's new folder.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(job.program, ec).native();
    if (ec || path.empty())
        return false;
    std::vector<std::string> argv;
    argv.reserve(job.arguments.size() + 1);
    argv.push_back(job.program);
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());
    std::vector<char*> argPointers = PointerVector(argv);
    std::vector<std::string> env = job.environment;
    std::vector<char*> envPointers = PointerVector(env);

    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const ChildStart start{.path = path.c_str(),
                           .argv = argPointers.data(),
                           .envp = job.ownEnvironment ? envPointers.data() : environ,
                           .folder = job.workingFolder.empty() ? nullptr : job.workingFolder.c_str(),
                           .in = in,
                           .out = out,
                           .err = err,
                           .report = report[1],
                           .parent = ::getpid()};
    // vfork: a copy of the host's address space would cost time in proportion to its memory at every start, and a
    // large floor starts hundreds of programs. No handler of the host may run in the child: every signal stays
    // blocked until the child has set its handlers to the defaults.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::vfork();
    if (child == 0)
        StartChild(start);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    ::close(report[1]);
    int failure = 0;
    ssize_t got = -1;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    ::setpgid(child, child); // also from this side, so a cancel right away already reaches the group
    pid = child;
    return true;
}

std::uint32_t ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return kExitCodeSignalBase + static_cast<std::uint32_t>(WTERMSIG(status));
    return kExitCodeStillRunning;
}

// Collects the child's status when it has ended; true when it is (or already was) reaped.
bool Reap(RunningChild& child) {
    if (child.reaped)
        return true;
    int status = 0;
    const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) {
        child.reaped = true;
        child.result.exitCode = child.killed ? kExitCodeTerminated : ExitCodeOf(status);
    } else if (r < 0 && errno == ECHILD) {
        // The status is gone (the host ignores SIGCHLD, or someone else reaped it): the child has ended, but whether
        // it succeeded is unknown, so it counts as failed.
        child.reaped = true;
        child.result.exitCode = child.killed ? kExitCodeTerminated : kExitCodeStatusLost;
    }
    return child.reaped;
}

// Reads what is available; closes the pipe at its end. Returns false when the pipe reached its end.
bool Drain(FileDescriptor& pipe, std::string& sink) {
    char buffer[kReadPiece];
    while (pipe.Valid()) {
        const ssize_t n = ::read(pipe.fd, buffer, sizeof buffer);
        if (n > 0) {
            // Only the start of the text is ever shown: the rest is read, so the child never blocks, and dropped.
            if (sink.size() < kErrorOutputLimit)
                sink.append(buffer, std::min(static_cast<std::size_t>(n), kErrorOutputLimit - sink.size()));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        pipe.Close();
        return false;
    }
    return false;
}

// Waits up to `slice`, draining the error pipes meanwhile; returns early when a child has ended.
void WaitSlice(std::vector<RunningChild>& children, std::chrono::milliseconds slice) {
    const auto deadline = Clock::now() + slice;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<RunningChild*> owners;
        bool blind = false; // a running child without a pidfd: its end can only be seen by looking
        for (RunningChild& c : children) {
            if (c.errorPipe.Valid()) {
                fds.push_back({c.errorPipe.fd, POLLIN, 0});
                owners.push_back(&c);
            }
        }
        for (RunningChild& c : children) {
            if (c.pid > 0 && !c.reaped) {
                if (c.exitSignal.Valid())
                    fds.push_back({c.exitSignal.fd, POLLIN, 0});
                else
                    blind = true;
            }
        }
        const auto now = Clock::now();
        if (now >= deadline)
            return;
        auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
        if (blind)
            wait = std::min(wait, kReapStep);
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        if (ready > 0) {
            for (std::size_t i = 0; i < owners.size(); ++i) {
                if (fds[i].revents != 0)
                    Drain(owners[i]->errorPipe, owners[i]->result.errorOutput);
            }
        }
        bool ended = false;
        for (RunningChild& c : children) {
            if (c.pid > 0 && !c.reaped && Reap(c))
                ended = true;
        }
        if (ended)
            return;
    }
}

void StartChild(const ChildJob& job, RunningChild& child) {
    // Both files are opened before either is checked, so a missing input still leaves the output created.
    FileDescriptor in(OpenFile(job.inputFile, false));
    FileDescriptor out(OpenFile(job.outputFile, true));
    if (!in.Valid() || !out.Valid()) {
        child.result.failure = ChildStartFailure::RedirectFile;
        return;
    }
    int fds[2] = {-1, -1};
    FileDescriptor errWrite;
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        child.errorPipe = FileDescriptor(fds[0]);
        errWrite = FileDescriptor(fds[1]);
        ::fcntl(child.errorPipe.fd, F_SETFL, ::fcntl(child.errorPipe.fd, F_GETFL) | O_NONBLOCK);
    } else {
        errWrite = FileDescriptor(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    }
    pid_t pid = -1;
    if (!errWrite.Valid() || !Spawn(job, in.fd, out.fd, errWrite.fd, pid)) {
        child.errorPipe.Close();
        child.result.failure = ChildStartFailure::Spawn;
        return;
    }
    child.pid = pid;
    child.exitSignal = FileDescriptor(OpenExitSignal(pid));
    child.result.started = true;
}

void KillChild(RunningChild& child) {
    if (child.pid <= 0 || child.reaped)
        return;
    child.killed = true;
    ::kill(-child.pid, SIGKILL);
    ::kill(child.pid, SIGKILL);
}

} // namespace

std::vector<ChildResult> RunChildBatch(const std::vector<ChildJob>& jobs, const std::function<bool()>& cancel,
                                       const ChildTiming& timing, std::size_t atOnce, const ChildBatchSteps& steps) {
    std::vector<RunningChild> children(jobs.size());
    std::vector<bool> reported(jobs.size(), false);
    const std::size_t most = atOnce == 0 ? jobs.size() : atOnce;
    std::size_t next = 0;
    bool stopped = false; // the caller's step declined a job: nothing more starts
    auto running = [&children] {
        std::size_t count = 0;
        for (RunningChild& c : children) {
            if (c.pid > 0 && !Reap(c))
                ++count;
        }
        return count;
    };
    auto reportEnded = [&] {
        if (!steps.afterEnd)
            return;
        for (std::size_t i = 0; i < children.size(); ++i) {
            RunningChild& c = children[i];
            if (c.pid > 0 && c.reaped && !reported[i]) {
                reported[i] = true;
                Drain(c.errorPipe, c.result.errorOutput);
                steps.afterEnd(i, c.result);
            }
        }
    };
    auto startMore = [&] {
        std::size_t now = running();
        reportEnded();
        for (; !stopped && next < jobs.size() && now < most; ++next) {
            if (steps.beforeStart && !steps.beforeStart(next)) {
                stopped = true;
                break;
            }
            StartChild(jobs[next], children[next]);
            if (children[next].pid > 0) {
                ++now;
                TestStepReached("started " + std::filesystem::path(jobs[next].program).filename().string());
            }
        }
    };
    auto anyRunning = [&] { return running() > 0; };

    startMore();
    bool cancelled = false;
    while (anyRunning() || (!stopped && next < jobs.size())) {
        if (cancel && cancel()) {
            cancelled = true;
            break;
        }
        startMore();
        WaitSlice(children, timing.poll);
    }
    if (!cancelled)
        reportEnded();

    if (cancelled) {
        for (RunningChild& c : children) {
            if (c.pid > 0 && !Reap(c))
                KillChild(c);
        }
        const auto deadline = Clock::now() + timing.cancelDeadline;
        while (anyRunning() && Clock::now() < deadline)
            WaitSlice(children, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }

    std::vector<ChildResult> results;
    results.reserve(children.size());
    for (RunningChild& c : children) {
        if (c.pid > 0) {
            if (!c.reaped)
                c.result.exitCode = kExitCodeStillRunning;
            Drain(c.errorPipe, c.result.errorOutput);
            c.errorPipe.Close();
        }
        c.result.cancelled = cancelled;
        results.push_back(std::move(c.result));
    }
    return results;
}

CaptureResult RunAndCapture(const ChildJob& job, std::chrono::milliseconds timeout) {
    CaptureResult capture;
    const auto deadline = Clock::now() + timeout;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return capture;
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    ::fcntl(readEnd.fd, F_SETFL, ::fcntl(readEnd.fd, F_GETFL) | O_NONBLOCK);
    FileDescriptor in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    pid_t pid = -1;
    if (!in.Valid() || !Spawn(job, in.fd, writeEnd.fd, writeEnd.fd, pid))
        return capture;
    writeEnd.Close();
    in.Close();
    capture.started = true;

    RunningChild child;
    child.pid = pid;
    child.exitSignal = FileDescriptor(OpenExitSignal(pid));
    child.errorPipe = std::move(readEnd);
    std::vector<RunningChild> one;
    one.push_back(std::move(child));
    while (Clock::now() < deadline) {
        if (Reap(one[0])) {
            // Whatever the child wrote is in the pipe now; a process it left behind may keep the pipe open.
            Drain(one[0].errorPipe, one[0].result.errorOutput);
            break;
        }
        WaitSlice(one, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    capture.ended = Reap(one[0]);
    Drain(one[0].errorPipe, one[0].result.errorOutput);
    if (!capture.ended) {
        KillChild(one[0]);
        const auto grace = Clock::now() + kKillGrace;
        while (!Reap(one[0]) && Clock::now() < grace)
            ::poll(nullptr, 0, static_cast<int>(kReapStep.count()));
    }
    capture.output = std::move(one[0].result.errorOutput);
    return capture;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e)
        entries.emplace_back(*e);
    return entries;
}

std::string EnvironmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

} // namespace Platform
