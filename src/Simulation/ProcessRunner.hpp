#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Kandelor::Radiance {

// One Radiance program to run as a child process.
struct ProcessJob {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // plain ASCII
    std::filesystem::path workingFolder; // empty: the host's current folder
    std::filesystem::path inputFile;     // empty: no standard input
    std::filesystem::path outputFile;    // empty: no standard output
    std::string rayPath;                 // RAYPATH of the child; empty: the host's environment unchanged
};

struct ProcessResult {
    bool started = false;
    bool cancelled = false;     // the batch that ran this job was cancelled
    std::uint32_t exitCode = 0; // 1 for a child terminated by a cancel; 0 when not started
    std::string errorText;      // the child's standard error, unchanged; or why it could not start
};

inline constexpr char kRedirectFileFailure[] = "nao foi possivel abrir o arquivo de entrada ou de saida";
inline constexpr char kStartFailure[] = "o programa nao pode ser iniciado";

// What the caller does around each job, on the calling thread: `beforeStart` just before job i starts (false leaves it
// and every later job unstarted while the running ones go on), `afterEnd` once each started job has ended, before
// another starts (not for the jobs a cancel ends).
struct ProcessBatchSteps {
    std::function<bool(std::size_t)> beforeStart;
    std::function<void(std::size_t, const ProcessResult&)> afterEnd;
};

// Starts all jobs at once (or `atOnce` of them when not 0, the next in job order whenever one ends), polls them every
// 200 ms asking `cancel` between polls, and returns one result per job.
std::vector<ProcessResult> RunProcessBatch(const std::vector<ProcessJob>& jobs, const std::function<bool()>& cancel,
                                           std::size_t atOnce = 0, const ProcessBatchSteps& steps = {});
ProcessResult RunProcess(const ProcessJob& job, const std::function<bool()>& cancel);

// The host's environment with RAYPATH (in any case) replaced by the given value, sorted as Windows keeps a block.
std::vector<std::string> EnvironmentWithRaypath(const std::string& rayPath);
std::vector<std::string> EnvironmentWithRaypath(std::vector<std::string> entries, const std::string& rayPath);
std::string EnvironmentKeyUpper(std::string text);
bool EnvironmentEntryLess(const std::string& a, const std::string& b);

// One item of a Windows command line, quoted so that the C runtime reads it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);

} // namespace Kandelor::Radiance
