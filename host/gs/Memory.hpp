#pragma once
// The host's side of its memory handles: how many are still allocated, and an injected allocation failure.

#include <cstddef>

namespace Host {

std::size_t LiveHandleCount();
// The allocation after n more fails (-1: none).
void FailAllocationAfter(int allocations);

} // namespace Host
