#include "api/MemoryHandles.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The handle is the address of `bytes`, the block's first member, so the size travels with it.
struct Block {
    char* bytes = nullptr;
    std::int64_t size = 0;
};

std::atomic<int> failuresLeft{0};
std::atomic<int> successesBeforeFailure{0};
std::atomic<std::int64_t> liveBlocks{0};

Block* BlockOf(GSConstHandle handle) {
    return reinterpret_cast<Block*>(const_cast<char**>(handle));
}

bool AllocationRefused() {
    if (failuresLeft.load() <= 0)
        return false;
    int skip = successesBeforeFailure.load();
    while (skip > 0) {
        if (successesBeforeFailure.compare_exchange_weak(skip, skip - 1))
            return false;
    }
    int left = failuresLeft.load();
    while (left > 0) {
        if (failuresLeft.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

} // namespace

GSHandle BMAllocateHandle(std::int64_t size, int, int) {
    if (size < 0 || AllocationRefused())
        return nullptr;
    Block* block = new (std::nothrow) Block;
    if (block == nullptr)
        return nullptr;
    block->bytes = static_cast<char*>(std::calloc(static_cast<std::size_t>(size > 0 ? size : 1), 1));
    if (block->bytes == nullptr) {
        delete block;
        return nullptr;
    }
    block->size = size;
    ++liveBlocks;
    return &block->bytes;
}

std::int64_t BMGetHandleSize(GSConstHandle handle) {
    return handle == nullptr ? 0 : BlockOf(handle)->size;
}

GSHandle BMReallocHandle(GSHandle handle, std::int64_t newSize, int, int) {
    if (handle == nullptr || newSize < 0 || AllocationRefused())
        return nullptr;
    Block* block = BlockOf(handle);
    char* bytes = static_cast<char*>(std::realloc(block->bytes, static_cast<std::size_t>(newSize > 0 ? newSize : 1)));
    if (bytes == nullptr)
        return nullptr;
    if (newSize > block->size)
        std::memset(bytes + block->size, 0, static_cast<std::size_t>(newSize - block->size));
    block->bytes = bytes;
    block->size = newSize;
    return handle;
}

std::int32_t BMHandleToHandle(GSConstHandle source, GSHandle* destination) {
    constexpr std::int32_t kBadPars = static_cast<std::int32_t>(0x81060068u);
    constexpr std::int32_t kMemFull = static_cast<std::int32_t>(0x81060002u);
    if (destination == nullptr)
        return kBadPars;
    *destination = nullptr;
    if (source == nullptr)
        return kBadPars;
    const std::int64_t size = BMGetHandleSize(source);
    GSHandle copy = BMAllocateHandle(size);
    if (copy == nullptr)
        return kMemFull;
    if (size > 0)
        std::memcpy(*copy, *source, static_cast<std::size_t>(size));
    *destination = copy;
    return 0;
}

void BMKillHandle(GSHandle* handle) {
    if (handle == nullptr || *handle == nullptr)
        return;
    Block* block = BlockOf(*handle);
    std::free(block->bytes);
    delete block;
    --liveBlocks;
    *handle = nullptr;
}

namespace HostTesting {
void FailNextAllocations(int count, int skip) {
    successesBeforeFailure = skip > 0 ? skip : 0;
    failuresLeft = count > 0 ? count : 0;
}
std::int64_t LiveHandleCount() {
    return liveBlocks.load();
}
} // namespace HostTesting
