#pragma once
// The host's side of its GUID generator: a seed makes the GUIDs that follow reproducible.

#include <cstdint>

namespace Host {

void SeedGuids(std::uint64_t seed);

} // namespace Host
