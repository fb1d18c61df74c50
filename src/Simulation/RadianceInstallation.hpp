#pragma once

// Finding the Radiance programs: a copy beside the add-on first, then separate installations.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Kandelor::Radiance {

struct Installation {
    bool complete = false;           // a bin folder was found and no required program is missing from it
    std::int32_t source = 0;         // 0 none found, 1 the copy beside the add-on, 2 a separate installation
    std::filesystem::path binFolder; // as the candidate list spells it; empty when none was found
    std::filesystem::path libFolder; // "lib" beside the bin folder when it exists
    std::vector<std::string> missingPrograms;
    std::vector<std::filesystem::path> searchedFolders; // up to and including the one found
    std::string version; // first line of "rtrace -version"; empty when that failed or timed out
};

struct InstallationCandidate {
    std::filesystem::path folder;
    std::int32_t source = 2;
};

// The version probe may take this long, output included; a probe still running then is killed.
inline constexpr unsigned kVersionTimeoutMilliseconds = 10000;

const std::vector<std::string>& RequiredPrograms();
std::vector<InstallationCandidate> CandidateFolders(const std::filesystem::path& addOnFolder);
Installation FindInstallation(const std::filesystem::path& addOnFolder);

// Runs a program with its standard output and error captured together; true when it ended within the time-out.
bool RunAndCapture(const std::filesystem::path& program, const std::vector<std::string>& arguments, std::string& output,
                   const std::string& rayPath, unsigned timeoutMilliseconds);

std::string EnvironmentText(const char* name);
// The non-empty entries of a ':'-separated list, each as written.
std::vector<std::string> SplitPathList(const std::string& list);
bool IsRegularFile(const std::filesystem::path& path);

} // namespace Kandelor::Radiance
