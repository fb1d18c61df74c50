#pragma once
// SHA-256 (FIPS 180-4) of a whole in-memory buffer, as 64 lower-case hexadecimal digits.
#include <cstddef>
#include <string>

namespace Kandelor {

std::string Sha256Hex(const std::string& data);
std::string Sha256Hex(const unsigned char* bytes, size_t length);

// Digests written by other tools may use capitals; equal when the hexadecimal digits agree in either case.
bool SameDigest(const std::string& a, const std::string& b);

} // namespace Kandelor
