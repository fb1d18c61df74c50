#pragma once

// The host's movable memory blocks. A handle points at a pointer to the block's bytes; the block knows its own size.
// Parameter lists, their array values, section data and memo arrays travel in them.

#include <cstddef>
#include <cstdint>

using GSPtr = char*;
using GSHandle = char**;
using GSConstHandle = const char* const*;

// Flag for BMAllocateHandle: fill the new block with zeros (every block is cleared in this host anyway).
inline constexpr int ALLOCATE_CLEAR = 2;

// A new block of `size` bytes, all zero; nullptr when the size is negative or the allocation fails (also when a
// test has asked for allocations to fail).
GSHandle BMAllocateHandle(std::int64_t size, int flags = ALLOCATE_CLEAR, int reserved = 0);

// Bytes in the block; 0 for a null handle.
std::int64_t BMGetHandleSize(GSConstHandle handle);

// Grows or shrinks the block in place, new bytes zero; the handle stays valid. Null on failure (the block is kept).
GSHandle BMReallocHandle(GSHandle handle, std::int64_t newSize, int flags = 0, int reserved = 0);

// A new block with the same bytes; 0 on success, APIERR_MEMFULL or APIERR_BADPARS otherwise (*destination null).
std::int32_t BMHandleToHandle(GSConstHandle source, GSHandle* destination);

// Frees the block and sets *handle to null; a null handle is ignored.
void BMKillHandle(GSHandle* handle);

namespace HostTesting {
// After `skip` more allocations succeed, makes the next `count` fail (count 0 turns it off); lets tests reach the
// allocation-failure paths.
void FailNextAllocations(int count, int skip = 0);
// Blocks allocated and not yet freed, to catch leaks of handles in tests.
std::int64_t LiveHandleCount();
} // namespace HostTesting
