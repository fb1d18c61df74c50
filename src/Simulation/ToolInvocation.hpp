#pragma once

// Running one Radiance program, the rtrace option lists, the number of rtrace processes, and the run's text files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Simulation/ProcessRunner.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// What the run gives every single program run.
struct ToolContext {
    std::filesystem::path binFolder;
    std::filesystem::path workFolder;
    std::string rayPath; // RAYPATH of the child: "." (the working folder) and the Radiance library folder
    const std::function<bool()>& cancel;
    SimulationResult& result; // its `cancelled` is set when a program was cancelled
};

// Empty when the program ran and exited with code 0; else what RunTool says. A cancelled program sets the result's
// `cancelled`.
std::string ToolError(const ToolContext& context, const std::string& tool, const Radiance::ProcessResult& r);

// True when the program ran and exited with code 0; otherwise `error` says why.
bool RunTool(const ToolContext& context, const std::string& tool, const std::vector<std::string>& arguments,
             const std::filesystem::path& inputFile, const std::filesystem::path& outputFile, std::string& error);

struct ToolCall {
    std::vector<std::string> arguments;
    std::filesystem::path inputFile;
    std::filesystem::path outputFile;
};

// The child process of one call of a Radiance program, run in the working folder with the run's RAYPATH.
Radiance::ProcessJob ToolJob(const ToolContext& context, const std::string& tool, const ToolCall& call);

// Runs the calls `width` at a time under one cancel; `errors[i]` is empty when call i succeeded and holds what
// RunTool would say otherwise. Stops launching after a failure or a cancel (later calls keep an empty error but did
// not run). True when every call succeeded.
bool RunToolBatch(const ToolContext& context, const std::string& tool, const std::vector<ToolCall>& calls,
                  std::int32_t width, std::vector<std::string>& errors);

std::vector<std::string> WithFlushEveryRay(std::vector<std::string> arguments);
std::vector<std::string> WithAmbientFile(const std::vector<std::string>& rtraceArguments,
                                         const std::string& ambientFile);
// Processes for an automatic run: about one per 150 points at the cost of the Design profile (scaled by the engine's
// relative cost), at most the hardware threads less two, at least one.
std::int32_t AutomaticProcessCount(std::uint64_t points, std::int32_t hardwareThreads, double relativeCost = 1.0);
// Whether the rtrace arguments ask for direct light only (-ab 0): no reflected light to seed or share.
bool DirectLightOnly(const std::vector<std::string>& rtraceArguments);

std::vector<std::string> NonEmptyLines(const std::string& text);
std::string FirstLine(const std::string& text);
std::wstring WidenAscii(const std::string& text);

// Raw bytes, no line-end translation. Files are read and written without following a link at their last component
// and without blocking on a FIFO; only regular files are read.
bool ReadTextFile(const std::filesystem::path& file, std::string& text);
// `error`, when given, receives why a write failed, ending with the system's own words.
bool WriteTextFile(const std::filesystem::path& file, const std::string& text, std::string* error = nullptr);

} // namespace Kandelor::Simulation

namespace Kandelor::Radiance {

// The engine's or the quality preset's rtrace options for a scene of that many light sources, always ending with
// "scene.oct".
std::vector<std::string> RtraceOptions(const Simulation::SimulationOptions& options, std::uint64_t lightSources = 0);

} // namespace Kandelor::Radiance
