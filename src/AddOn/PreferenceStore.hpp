#pragma once
// The add-on's settings as tagged records in the one preference block the host keeps for it (version 2):
// {8-byte tag, signed 32-bit little-endian length, data}, back to back, one record per tag in tag order.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

constexpr std::int32_t PreferenceVersion = 2;

using PreferenceRecords = std::map<std::string, std::vector<std::uint8_t>>;

// The whole block; empty when the host cannot deliver it or it is of another version.
std::vector<std::uint8_t> ReadPreferenceBlob();

// The records before the first damaged one (negative length, or data past the end); a later duplicate tag wins.
PreferenceRecords ParsePreferenceBlob(const std::vector<std::uint8_t>& bytes);

// Empty when the block cannot be read, has no such record, or the record is empty.
std::vector<std::uint8_t> ReadPreferenceRecord(const char* tag);

// Read, modify, rewrite. Never destroys what it could not read: the unreadable tail of a damaged block is kept
// after the rewritten records; a block of another version is copied whole to a file in the user's Solvane folder
// (reported, naming the file) and a block the host could not deliver is kept aside by the host (reported once)
// before a fresh block is written, so the settings never stay locked. A failure is reported once here and
// returned; callers need not report it again.
bool WritePreferenceRecord(const char* tag, const std::vector<std::uint8_t>& bytes);

} // namespace Kandelor::Archicad
