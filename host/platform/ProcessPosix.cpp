#include "api/PlatformProcess.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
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

int OpenFile(const std::string& path, bool forWriting) {
    if (path.empty())
        return ::open("/dev/null", (forWriting ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (forWriting) // our outputs live in a private folder: never write through a planted link
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::vector<char*> PointerVector(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns the job with the given standard streams; the child gets its own process group so that a cancel reaches
// anything it started, default signal handling, an empty signal mask and no other descriptor of the host.
bool Spawn(const ChildJob& job, int in, int out, int err, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    bool ok = posix_spawn_file_actions_adddup2(&actions, in, 0) == 0 &&
              posix_spawn_file_actions_adddup2(&actions, out, 1) == 0 &&
              posix_spawn_file_actions_adddup2(&actions, err, 2) == 0;
    if (ok && !job.workingFolder.empty())
        ok = posix_spawn_file_actions_addchdir_np(&actions, job.workingFolder.c_str()) == 0;
    if (ok)
        ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    sigset_t mask;
    sigset_t defaults;
    sigemptyset(&mask);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, s);
    if (ok)
        ok = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
                 0 &&
             posix_spawnattr_setpgroup(&attr, 0) == 0 && posix_spawnattr_setsigmask(&attr, &mask) == 0 &&
             posix_spawnattr_setsigdefault(&attr, &defaults) == 0;

    if (ok) {
        // A relative program is the host's, as the Windows host starts it, not one inside the child's new folder.
        std::error_code ec;
        const std::string path = std::filesystem::absolute(job.program, ec).native();
        if (ec || path.empty())
            ok = false;
        std::vector<std::string> argv;
        argv.reserve(job.arguments.size() + 1);
        argv.push_back(job.program);
        argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());
        std::vector<char*> argPointers = PointerVector(argv);
        std::vector<std::string> env = job.environment;
        std::vector<char*> envPointers = PointerVector(env);
        char** envp = job.ownEnvironment ? envPointers.data() : environ;
        ok = ok && posix_spawn(&pid, path.c_str(), &actions, &attr, argPointers.data(), envp) == 0;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return ok;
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
        // The host ignores SIGCHLD, so the status is gone; the child has ended all the same.
        child.reaped = true;
        child.result.exitCode = child.killed ? kExitCodeTerminated : 0;
    }
    return child.reaped;
}

// Reads what is available; closes the pipe at its end. Returns false when the pipe reached its end.
bool Drain(FileDescriptor& pipe, std::string& sink) {
    char buffer[kReadPiece];
    while (pipe.Valid()) {
        const ssize_t n = ::read(pipe.fd, buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<std::size_t>(n));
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
                                       const ChildTiming& timing) {
    std::vector<RunningChild> children(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        StartChild(jobs[i], children[i]);

    auto anyRunning = [&children] {
        bool running = false;
        for (RunningChild& c : children) {
            if (c.pid > 0 && !Reap(c))
                running = true;
        }
        return running;
    };

    bool cancelled = false;
    while (anyRunning()) {
        if (cancel && cancel()) {
            cancelled = true;
            break;
        }
        WaitSlice(children, timing.poll);
    }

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
