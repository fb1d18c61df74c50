#pragma once
// What oconv writes at the head of an octree: its own command line, and the cube it bounds the scene by.

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport {

struct OctreeHead {
    std::string command; // as oconv was run: "oconv -r 10 materials.rad ..."
    double size = -1.0;  // of the cube's side, metres
};

inline OctreeHead ReadOctreeHead(const std::filesystem::path& octree) {
    std::ifstream in(octree, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    OctreeHead out;
    if (const std::size_t at = head.find("\noconv"); at != std::string::npos)
        out.command = head.substr(at + 1, head.find('\n', at + 1) - at - 1);
    // After the blank line: a two-byte magic number, then the cube's corner x, y, z and side as texts ending in NUL.
    std::size_t at = head.find("\n\n");
    if (at == std::string::npos)
        return out;
    at += 4;
    for (int k = 0; k < 4 && at < head.size(); ++k) {
        const std::size_t end = head.find('\0', at);
        if (end == std::string::npos)
            return out;
        if (k == 3)
            std::from_chars(head.data() + at, head.data() + end, out.size);
        at = end + 1;
    }
    return out;
}

} // namespace TestSupport
