#pragma once
// The add-on's preference block, kept by the host per user outside any project and across runs.

#include "api/Errors.hpp"

#include <cstdint>

// With data == nullptr: the stored version and byte count (0 when nothing is stored). With a buffer: copies at most
// *nByte bytes of the block into it and sets *nByte to the number copied.
GSErrCode HostGetPreferences(std::int32_t* version, std::int32_t* nByte, void* data);
// Replaces the stored block with nByte bytes of version.
GSErrCode HostSetPreferences(std::int32_t version, std::int32_t nByte, const void* data);
