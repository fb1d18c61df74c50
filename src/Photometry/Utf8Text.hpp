#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Kandelor::Photometry {

// The longest prefix of at most maxBytes bytes that does not end inside a UTF-8 sequence.
std::string TruncateUtf8(const std::string& text, std::size_t maxBytes);

// Pieces of at most maxBytes bytes, cut on character boundaries; an empty text gives one empty piece. A piece that
// cannot hold even one character ends the split and the rest is dropped.
std::vector<std::string> SplitUtf8Chunks(const std::string& text, std::size_t maxBytes);

// Valid UTF-8 comes back unchanged; anything else is read as Windows-1252 (the usual code page of IES files from
// Brazilian makers), except that the pair A1 E3 is the GB2312 degree sign.
std::string ToValidUtf8(const std::string& text);

} // namespace Kandelor::Photometry
