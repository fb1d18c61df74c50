#pragma once

// Library parts the project lists but whose files the host could not read (a truncated or damaged file in a
// library folder): the calculation names each one with the elements that use it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// Elements by the file name of their unreadable part.
using UnreadableParts = std::map<std::string, int>;

// True, and the element counted under its part's file name, when the part at `libraryIndex` is listed but its file
// could not be read. Parts that read, an index of 0 and indices the host does not know are not counted.
bool NoteUnreadablePart(std::int32_t libraryIndex, UnreadableParts& parts);

// One line per part: "peca de biblioteca "<file>" nao pode ser lida (arquivo danificado ou incompleto): " followed
// by the count and `consequence`.
std::vector<std::string> UnreadablePartLines(const UnreadableParts& parts, const std::string& consequence);

} // namespace Kandelor::Archicad
