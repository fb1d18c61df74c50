#pragma once
// Whole-file reads for tests: a missing or unreadable file reads as empty, so the comparison that follows fails.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    try {
        return std::string((std::istreambuf_iterator<char>(in)), {});
    } catch (const std::ios_base::failure&) { // the stream buffer throws on a failed read (e.g. of an ended process)
        return {};
    }
}

} // namespace TestSupport
