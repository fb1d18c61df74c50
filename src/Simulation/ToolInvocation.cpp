#include "Simulation/ToolInvocation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "api/PlatformFiles.hpp"

namespace Kandelor::Simulation {

namespace {

// Points per automatic rtrace process: below this a process costs more to start than it saves.
constexpr std::uint64_t kPointsPerProcess = 150;
// Hardware threads left to the host and the system when the process count is automatic.
constexpr std::int32_t kSpareThreads = 2;
constexpr std::int32_t kMaximumProcesses = 64;
// Largest file of the run that is read back (rtrace writes some 40 bytes per point).
constexpr std::size_t kMaximumOutputBytes = std::size_t(1) << 32;

} // namespace

Radiance::ProcessJob ToolJob(const ToolContext& context, const std::string& tool, const ToolCall& call) {
    Radiance::ProcessJob job;
    job.program = context.binFolder / tool;
    job.arguments = call.arguments;
    job.workingFolder = context.workFolder;
    job.inputFile = call.inputFile;
    job.outputFile = call.outputFile;
    job.rayPath = context.rayPath;
    return job;
}

std::string ToolError(const ToolContext& context, const std::string& tool, const Radiance::ProcessResult& r) {
    if (r.cancelled) {
        context.result.cancelled = true;
        return "calculo cancelado";
    }
    if (!r.started)
        return tool + ": " + r.errorText;
    if (r.exitCode == 0)
        return {};
    std::string error = tool + " terminou com erro " + std::to_string(r.exitCode);
    if (!r.errorText.empty())
        error += ": " + FirstLine(r.errorText);
    return error;
}

bool RunTool(const ToolContext& context, const std::string& tool, const std::vector<std::string>& arguments,
             const std::filesystem::path& inputFile, const std::filesystem::path& outputFile, std::string& error) {
    const ToolCall call{arguments, inputFile, outputFile};
    std::string why = ToolError(context, tool, Radiance::RunProcess(ToolJob(context, tool, call), context.cancel));
    if (why.empty())
        return true;
    error = std::move(why);
    return false;
}

bool RunToolBatch(const ToolContext& context, const std::string& tool, const std::vector<ToolCall>& calls,
                  std::int32_t width, std::vector<std::string>& errors) {
    errors.assign(calls.size(), {});
    const std::size_t step = static_cast<std::size_t>(std::max<std::int32_t>(width, 1));
    bool ok = true;
    for (std::size_t start = 0; start < calls.size(); start += step) {
        std::vector<Radiance::ProcessJob> jobs;
        for (std::size_t i = start; i < std::min(start + step, calls.size()); ++i)
            jobs.push_back(ToolJob(context, tool, calls[i]));
        const std::vector<Radiance::ProcessResult> results = Radiance::RunProcessBatch(jobs, context.cancel);
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            errors[start + j] =
                j < results.size() ? ToolError(context, tool, results[j]) : tool + ": " + Radiance::kStartFailure;
            ok = ok && errors[start + j].empty();
        }
        // A cancel stops the batch; a failed program stops it after the programs already running.
        if (!ok)
            break;
    }
    return ok;
}

std::vector<std::string> WithFlushEveryRay(std::vector<std::string> arguments) {
    arguments.insert(arguments.end() - (arguments.empty() ? 0 : 1), {"-x", "1"});
    return arguments;
}

std::vector<std::string> WithAmbientFile(const std::vector<std::string>& rtraceArguments,
                                         const std::string& ambientFile) {
    std::vector<std::string> args = WithFlushEveryRay(rtraceArguments);
    args.insert(args.end() - (args.empty() ? 0 : 1), {"-af", ambientFile});
    return args;
}

std::int32_t AutomaticProcessCount(std::uint64_t points, std::int32_t hardwareThreads, double relativeCost) {
    // A cheap engine (direct light only, say) needs many more points before a second process pays for its start.
    const double cost = std::isfinite(relativeCost) ? std::clamp(relativeCost, 0.01, 1e6) : 1.0;
    const double work = static_cast<double>(points) * cost / static_cast<double>(kPointsPerProcess);
    const std::int64_t byPoints = static_cast<std::int64_t>(std::clamp(std::floor(work), 1.0, 1e9));
    const std::int64_t spare = std::max<std::int64_t>(static_cast<std::int64_t>(hardwareThreads) - kSpareThreads, 1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(byPoints, spare), 1, kMaximumProcesses));
}

bool DirectLightOnly(const std::vector<std::string>& rtraceArguments) {
    for (std::size_t i = 0; i + 1 < rtraceArguments.size(); ++i) {
        if (rtraceArguments[i] == "-ab")
            return rtraceArguments[i + 1] == "0";
    }
    return false;
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        if (!piece.empty())
            lines.push_back(std::move(piece));
        start = end + 1;
    }
    return lines;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

std::wstring WidenAscii(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

bool ReadTextFile(const std::filesystem::path& file, std::string& text) {
    std::string error;
    std::string content;
    if (!Platform::ReadFileNoFollow(file, content, kMaximumOutputBytes, error))
        return false;
    text = std::move(content);
    return true;
}

bool WriteTextFile(const std::filesystem::path& file, const std::string& text, std::string* error) {
    std::string why;
    const bool written = Platform::WriteFileNoFollow(file, text, Platform::WriteMode::Truncate, why);
    if (error != nullptr)
        *error = std::move(why);
    return written;
}

} // namespace Kandelor::Simulation

namespace Kandelor::Radiance {

std::vector<std::string> RtraceOptions(const Simulation::SimulationOptions& options, std::uint64_t lightSources) {
    if (options.useEngineSettings)
        return Simulation::EngineRtraceArguments(options.engine, "scene.oct", lightSources);
    return RtracePresetOptions(options.quality, "scene.oct", lightSources);
}

} // namespace Kandelor::Radiance
