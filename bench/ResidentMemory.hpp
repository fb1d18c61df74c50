#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace Bench {

// Resident and peak resident memory of this process, in bytes (/proc/self/status).
inline void ResidentMemory(std::uint64_t& current, std::uint64_t& peak) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            current = std::stoull(line.substr(6)) * 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stoull(line.substr(6)) * 1024;
    }
}

} // namespace Bench
