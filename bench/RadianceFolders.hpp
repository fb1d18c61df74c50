#pragma once

// What a benchmark that runs the calculation as the program does needs first: the project's Radiance, and a
// temporary folder of its own where the runs' working folders land.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Simulation/RadianceInstallation.hpp"

namespace Bench {

// The Radiance of the project's venv unless RADIANCE names one; TMPDIR set to a new folder `root`
// ("<temporary>/<prefix>-<pid>"), XDG_RUNTIME_DIR unset so that the private folder is made there.
inline Kandelor::Radiance::Installation RadianceInTemporaryRoot(const std::string& prefix,
                                                                std::filesystem::path& root) {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    root = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("TMPDIR", root.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    return Kandelor::Radiance::FindInstallation({});
}

} // namespace Bench
