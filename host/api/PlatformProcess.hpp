#pragma once

// Child processes for the add-on: programs started directly from their argument vector (never through a shell),
// with redirected files, an environment of their own and a cancel, the way the Windows host runs them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

enum class ChildStartFailure { None, RedirectFile, Spawn };

struct ChildJob {
    std::string program;                  // the executable; never looked up in PATH, relative to the host's folder
    std::vector<std::string> arguments;   // after the program name
    std::string workingFolder;            // empty: the host's current folder
    std::string inputFile;                // standard input, must exist; empty: /dev/null
    std::string outputFile;               // standard output, created or emptied; empty: /dev/null
    bool ownEnvironment = false;          // false: the child inherits the host's environment
    std::vector<std::string> environment; // "NAME=value" entries when ownEnvironment is set
};

struct ChildResult {
    bool started = false;
    bool cancelled = false;     // the batch was cancelled (set on every job of that batch)
    std::uint32_t exitCode = 0; // see the constants below; 0 when not started
    ChildStartFailure failure = ChildStartFailure::None;
    std::string errorOutput; // the start of the child's standard error, byte for byte, up to kErrorOutputLimit
};

// Bytes of a child's standard error (or captured output) that are kept; the rest is read and dropped.
inline constexpr std::size_t kErrorOutputLimit = 64 * 1024;

// Exit code of a child terminated by a cancel, as the Windows host's TerminateProcess(…, 1) reports it.
inline constexpr std::uint32_t kExitCodeTerminated = 1;
// Exit code of a child that had not ended when the cancel deadline passed (Windows' STILL_ACTIVE).
inline constexpr std::uint32_t kExitCodeStillRunning = 259;
// Exit code of a child whose status was lost (collected by someone else): it ended, but not known to succeed.
inline constexpr std::uint32_t kExitCodeStatusLost = 255;
// A child ended by a signal it did not get from a cancel reports 128 + the signal number, as a shell does.
inline constexpr std::uint32_t kExitCodeSignalBase = 128;

struct ChildTiming {
    std::chrono::milliseconds poll{200};            // pause between polls; the cancel test runs before each
    std::chrono::milliseconds cancelDeadline{5000}; // one deadline for all children after a cancel
};

// What the caller does around each child of a batch, on the calling thread between polls: a batch's files can then be
// written as their child starts and read (and removed) as it ends, never all of them at once.
struct ChildBatchSteps {
    // Just before job i starts. False leaves it and every later job unstarted (`started` false, no failure); the
    // children already running go on to their end.
    std::function<bool(std::size_t)> beforeStart;
    // Once per started job, as soon as its end is seen and its standard error read, before another job starts; not
    // for the children a cancel ends.
    std::function<void(std::size_t, const ChildResult&)> afterEnd;
};

// Starts every job at once, or `atOnce` of them when not 0 and the next in job order whenever one ends, and returns
// one result per job, in job order, when no child runs any more or after a cancel has terminated them (a job not
// started then reports so). Standard error is drained while the children run, so none blocks on a full pipe.
std::vector<ChildResult> RunChildBatch(const std::vector<ChildJob>& jobs, const std::function<bool()>& cancel,
                                       const ChildTiming& timing = {}, std::size_t atOnce = 0,
                                       const ChildBatchSteps& steps = {});

struct CaptureResult {
    bool started = false;
    bool ended = false; // the child ended within the time-out
    std::string output; // standard output and standard error together, in the order they arrived (their start)
};

// Runs one job with its output captured; the input and output files of the job are ignored. The time-out bounds the
// whole call, reading included; a child still running then is killed.
CaptureResult RunAndCapture(const ChildJob& job, std::chrono::milliseconds timeout);

// A regular file (a link is followed to one) that this user may execute.
bool IsExecutableFile(const std::string& path);

// The host process's environment as "NAME=value" entries, in their order.
std::vector<std::string> EnvironmentEntries();
// The value of one variable; empty when unset.
std::string EnvironmentValue(const std::string& name);

} // namespace Platform
