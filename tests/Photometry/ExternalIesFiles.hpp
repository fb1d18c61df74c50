#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/Files.hpp"

namespace Kandelor::Photometry::Testing {

inline std::filesystem::path ExternalIesFolder() {
    return std::filesystem::path(SOLVANE_TESTDATA_DIR) / "ies-external";
}

inline std::vector<std::filesystem::path> ExternalIesFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ExternalIesFolder(), ec))
        if (entry.path().extension() == ".ies")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    return TestSupport::ReadFile(path);
}

} // namespace Kandelor::Photometry::Testing
