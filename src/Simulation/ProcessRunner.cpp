/*
 * Runs Radiance programs as child processes through the platform layer. Each ProcessJob becomes a
 * Platform::ChildJob, the batch runs, and each ChildResult is turned back into a ProcessResult. A
 * job with a RAYPATH gets its own environment block. That block is the host's entries with every
 * RAYPATH key removed whatever its case, the new entry added, and the whole sorted by upper-cased
 * key. QuoteArgument builds one item of a Windows command line.
 */
#include "Simulation/ProcessRunner.hpp"

#include <algorithm>

#include "api/PlatformProcess.hpp"

namespace Kandelor::Radiance {

namespace {

constexpr char kRaypathPrefix[] = "RAYPATH=";

Platform::ChildJob ToChildJob(const ProcessJob& job) {
    Platform::ChildJob child;
    child.program = job.program.native();
    child.arguments = job.arguments;
    child.workingFolder = job.workingFolder.native();
    child.inputFile = job.inputFile.native();
    child.outputFile = job.outputFile.native();
    // An empty rayPath sets no environment here, so the child's environment is left to the
    // platform.
    if (!job.rayPath.empty()) {
        child.ownEnvironment = true;
        child.environment = EnvironmentWithRaypath(job.rayPath);
    }
    return child;
}

ProcessResult FromChildResult(Platform::ChildResult o) {
    ProcessResult r;
    r.started = o.started;
    r.cancelled = o.cancelled;
    // A child that never started reports exit code 0. Its error text is one of the two fixed
    // reasons, picked by whether a redirect file failed to open.
    r.exitCode = o.started ? o.exitCode : 0;
    if (o.started)
        r.errorText = std::move(o.errorOutput);
    else
        r.errorText = o.failure == Platform::ChildStartFailure::RedirectFile ? kRedirectFileFailure : kStartFailure;
    return r;
}

} // namespace

std::vector<ProcessResult> RunProcessBatch(const std::vector<ProcessJob>& jobs, const std::function<bool()>& cancel,
                                           std::size_t atOnce, const ProcessBatchSteps& steps) {
    std::vector<Platform::ChildJob> children;
    children.reserve(jobs.size());
    for (const ProcessJob& job : jobs)
        children.push_back(ToChildJob(job));

    std::vector<ProcessResult> results;
    if (children.empty())
        return results;
    Platform::ChildBatchSteps childSteps;
    childSteps.beforeStart = steps.beforeStart;
    if (steps.afterEnd)
        childSteps.afterEnd = [&steps](std::size_t i, const Platform::ChildResult& o) {
            steps.afterEnd(i, FromChildResult(o));
        };
    std::vector<Platform::ChildResult> outcomes = Platform::RunChildBatch(children, cancel, {}, atOnce, childSteps);
    results.reserve(outcomes.size());
    for (Platform::ChildResult& o : outcomes)
        results.push_back(FromChildResult(std::move(o)));
    return results;
}

ProcessResult RunProcess(const ProcessJob& job, const std::function<bool()>& cancel) {
    std::vector<ProcessResult> results = RunProcessBatch({job}, cancel);
    // If the batch gives back no result, a default ProcessResult is returned, marked as not
    // started.
    return results.empty() ? ProcessResult{} : std::move(results.front());
}

std::vector<std::string> EnvironmentWithRaypath(const std::string& rayPath) {
    return EnvironmentWithRaypath(Platform::EnvironmentEntries(), rayPath);
}

std::vector<std::string> EnvironmentWithRaypath(std::vector<std::string> entries, const std::string& rayPath) {
    std::erase_if(entries, [](const std::string& e) {
        // Only the first eight characters are upper-cased and compared, so "raypath=x" and
        // "RayPath=y" are both dropped. "RAYPATHS=..." is kept, because its eighth character is
        // 'S' rather than '='.
        return e.size() >= 8 && EnvironmentKeyUpper(e.substr(0, 8)) == kRaypathPrefix;
    });
    entries.push_back(kRaypathPrefix + rayPath);
    std::sort(entries.begin(), entries.end(), EnvironmentEntryLess);
    return entries;
}

std::string EnvironmentKeyUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool EnvironmentEntryLess(const std::string& a, const std::string& b) {
    const std::string ua = EnvironmentKeyUpper(a);
    const std::string ub = EnvironmentKeyUpper(b);
    // Compares upper-cased bytes as unsigned values, and a prefix sorts first. For example,
    // "Path=a" sorts before "PATHEXT=b", because '=' (0x3D) is below 'E' (0x45).
    const std::size_t n = std::min(ua.size(), ub.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(ua[i]);
        const auto cb = static_cast<unsigned char>(ub[i]);
        if (ca != cb)
            return ca < cb;
    }
    return ua.size() < ub.size();
}

std::wstring QuoteArgument(const std::wstring& argument) {
    // A non-empty argument with no space, tab or quote is returned unchanged. An empty one becomes
    // "".
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            // Backslashes before a quote are doubled, and one more escapes the quote: a\"b becomes
            // "a\\\"b".
            quoted.append(2 * backslashes + 1, L'\\');
            quoted.push_back(c);
            backslashes = 0;
        } else {
            quoted.append(backslashes, L'\\');
            quoted.push_back(c);
            backslashes = 0;
        }
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

} // namespace Kandelor::Radiance
