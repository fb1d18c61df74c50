#pragma once

// The file of one library part: a container of ours that keeps every section {code, sub-identifier, bytes} in order,
// so that a part read and written again is the same file. Layout (little-endian), see host/README.md:
//   "SOLVPART" | u32 version 1 | i32 type | u32 flags (1 template, 2 placeable) | u32 n + n UTF-16 units (name)
//   | u32 n + n bytes (own unique id) | u32 n + n bytes (parent unique id) | u32 sections
//   | per section: u32 code, u16 sub-identifier, u64 n + n bytes

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace HostLibrary {

// Four letters as one code, the first letter in the most significant byte.
constexpr std::uint32_t FourCC(const char (&letters)[5]) {
    return (std::uint32_t(std::uint8_t(letters[0])) << 24) | (std::uint32_t(std::uint8_t(letters[1])) << 16) |
           (std::uint32_t(std::uint8_t(letters[2])) << 8) | std::uint32_t(std::uint8_t(letters[3]));
}
std::string FourCCText(std::uint32_t code);

struct PartSection {
    std::uint32_t code = 0;
    std::uint16_t subIdent = 0;
    std::string data;
};

struct PartFile {
    std::int32_t type = 4;
    bool isTemplate = false;
    bool isPlaceable = true;
    std::u16string name;
    std::string ownUnId;    // "{main}-{revision}"
    std::string parentUnId; // "{main}-{revision}"
    std::vector<PartSection> sections;
};

const PartSection* FindSection(const PartFile& part, std::uint32_t code, std::uint16_t subIdent = 0);

std::string EncodePartFile(const PartFile& part);
// Every count is checked against the bytes that are left before anything is allocated.
bool DecodePartFile(std::string_view bytes, PartFile& part, std::string& error);

// Written through a temporary file in the same folder and a rename, so a reader never sees half a part.
bool WritePartFile(const std::filesystem::path& file, const PartFile& part, std::string& error);
// The same for a part that must be new: refused, and what stands at the name left alone, when a file (or anything)
// has appeared there since the writer found the name free.
bool WriteNewPartFile(const std::filesystem::path& file, const PartFile& part, std::string& error);
bool ReadPartFile(const std::filesystem::path& file, PartFile& part, std::string& error);

} // namespace HostLibrary
