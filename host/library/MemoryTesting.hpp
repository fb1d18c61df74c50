#pragma once
// Stand-in for the host core fixture's memory hooks until those are merged.
#include <cstddef>
namespace Host::Fixture {
std::size_t LiveHandleCount();
// After `allocations` more succeed, every allocation fails until called again with -1.
void FailAllocationAfter(int allocations);
} // namespace Host::Fixture
