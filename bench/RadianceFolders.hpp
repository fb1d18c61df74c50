#pragma once

// What a benchmark that runs the calculation as the program does needs first: the project's Radiance, and a
// temporary folder of its own where the runs' working folders land.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Simulation/RadianceInstallation.hpp"

namespace Bench {

// The temporary folder the process began with: after a benchmark that set TMPDIR to its root, since removed, the
// system's answer would be that root.
inline const std::filesystem::path& Temporary() {
    static const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    return temporary;
}

// The Radiance of the project's venv unless RADIANCE names one; TMPDIR set to a new folder `root`
// ("<temporary>/<prefix>-<pid>"), XDG_RUNTIME_DIR unset so that the private folder is made there.
inline Kandelor::Radiance::Installation RadianceInTemporaryRoot(const std::string& prefix,
                                                                std::filesystem::path& root) {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    root = Temporary() / (prefix + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("TMPDIR", root.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    return Kandelor::Radiance::FindInstallation({});
}

} // namespace Bench
