#pragma once
// Where geometry tests leave images for a person to look at.

#include <cstdlib>
#include <filesystem>

namespace Kandelor::TestImages {

inline std::filesystem::path OutputFolder() {
    const char* binary = std::getenv("SOLVANE_BINARY_DIR");
    std::filesystem::path folder =
        std::filesystem::path(binary ? binary : SOLVANE_BINARY_DIR) / "test-output" / "geometry";
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace Kandelor::TestImages
