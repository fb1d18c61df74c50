/*
 * Looks for a Radiance installation in an ordered list of candidate bin folders. The first folder
 * holding an executable rtrace is chosen. The other required programs are then checked there, and
 * a lib folder beside it is looked for. Finally, rtrace -version is run with a time limit to
 * record its first output line. If the lib folder is found, it is passed as the ray path, and the
 * child then gets its own environment.
 */
#include "Simulation/RadianceInstallation.hpp"

#include <chrono>
#include <system_error>

#include "Simulation/ProcessRunner.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "api/PlatformProcess.hpp"

namespace Kandelor::Radiance {

namespace {

std::filesystem::path LibFolderBeside(const std::filesystem::path& binFolder) {
    // Trailing separators are dropped first, so "/opt/radiance/bin/" also finds "/opt/radiance/lib".
    std::string text = binFolder.native();
    // Stopping at size 1 keeps the root "/" from being emptied.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const std::filesystem::path lib = std::filesystem::path(text).parent_path() / "lib";
    std::error_code ec;
    // The error_code overload reports an unreadable path as no lib folder instead of throwing.
    return std::filesystem::is_directory(lib, ec) ? lib : std::filesystem::path();
}

} // namespace

const std::vector<std::string>& RequiredPrograms() {
    static const std::vector<std::string> programs{"ies2rad", "xform", "oconv", "rtrace"};
    return programs;
}

std::vector<InstallationCandidate> CandidateFolders(const std::filesystem::path& addOnFolder) {
    std::vector<InstallationCandidate> candidates;
    // Source 1 marks the folder bundled beside the add-on, and 2 marks any folder found elsewhere.
    // Order sets priority: add-on, absolute RADIANCE, two fixed folders, then absolute PATH
    // entries. A folder can appear twice; the first match wins.
    if (!addOnFolder.empty())
        candidates.push_back({addOnFolder / "Solvane Radiance" / "bin", 1});
    // Like a relative PATH entry, a relative RADIANCE would depend on the host's current folder.
    const std::string radiance = EnvironmentText("RADIANCE");
    if (!radiance.empty() && radiance.front() == '/')
        candidates.push_back({std::filesystem::path(radiance) / "bin", 2});
    candidates.push_back({"/usr/local/radiance/bin", 2});
    candidates.push_back({"/opt/radiance/bin", 2});
    // A relative PATH entry would make the programs depend on the host's current folder: never used.
    for (const std::string& entry : SplitPathList(EnvironmentText("PATH"))) {
        if (!entry.empty() && entry.front() == '/')
            candidates.push_back({entry, 2});
    }
    return candidates;
}

Installation FindInstallation(const std::filesystem::path& addOnFolder) {
    Installation found;
    const InstallationCandidate* chosen = nullptr;
    const std::vector<InstallationCandidate> candidates = CandidateFolders(addOnFolder);
    for (const InstallationCandidate& c : candidates) {
        // Every folder tried is recorded, up to and including the chosen one.
        found.searchedFolders.push_back(c.folder);
        // A program this user cannot run must not hide a working installation later in the list.
        if (Platform::IsExecutableFile((c.folder / "rtrace").native())) {
            chosen = &c;
            break;
        }
    }
    // If no candidate has rtrace, the result keeps only the searched folders.
    if (!chosen)
        return found;

    found.binFolder = chosen->folder;
    found.source = chosen->source;
    for (const std::string& program : RequiredPrograms()) {
        if (!Platform::IsExecutableFile((found.binFolder / program).native()))
            found.missingPrograms.push_back(program);
    }
    // Only the choice of folder depends on rtrace. The other programs decide whether the
    // installation is complete.
    found.complete = found.missingPrograms.empty();
    found.libFolder = LibFolderBeside(found.binFolder);

    std::string output;
    // The version stays empty when rtrace fails to start or does not end within the time limit.
    if (RunAndCapture(found.binFolder / "rtrace", {"-version"}, output, found.libFolder.native(),
                      kVersionTimeoutMilliseconds))
        found.version = Simulation::FirstLine(output);
    return found;
}

bool RunAndCapture(const std::filesystem::path& program, const std::vector<std::string>& arguments, std::string& output,
                   const std::string& rayPath, unsigned timeoutMilliseconds) {
    // Output is replaced by whatever the child wrote, even when the run fails.
    output.clear();
    Platform::ChildJob job;
    job.program = program.native();
    job.arguments = arguments;
    if (!rayPath.empty()) {
        job.ownEnvironment = true;
        job.environment = EnvironmentWithRaypath(rayPath);
    }
    Platform::CaptureResult capture = Platform::RunAndCapture(job, std::chrono::milliseconds(timeoutMilliseconds));
    output = std::move(capture.output);
    // True only when the child both started and ended.
    return capture.started && capture.ended;
}

std::string EnvironmentText(const char* name) {
    return Platform::EnvironmentValue(name);
}

std::vector<std::string> SplitPathList(const std::string& list) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Using <= lets the piece after the last ':' be read. Example: "/usr/bin::/bin" yields
    // "/usr/bin" and "/bin", since the empty piece between the colons is dropped. An empty list
    // yields nothing.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            pieces.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Any filesystem error yields false instead of an exception.
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace Kandelor::Radiance
