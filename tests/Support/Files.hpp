#pragma once
// Whole-file reads for tests: a missing or unreadable file reads as empty, so the comparison that follows fails.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace TestSupport
