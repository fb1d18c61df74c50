#include "gs/Memory.hpp"

#include "api/Memory.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// The handle is the address of the block's pointer, which lives in a record of the host's own; the record also
// keeps the size, so sizes are exact and unknown handles are caught.
struct Block {
    char* bytes = nullptr;
    GSSize size = 0;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<char**, Block*> live;
    int failAfter = -1; // allocations left before an injected failure; -1 never
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool InjectedFailure(Registry& r) {
    if (r.failAfter < 0)
        return false;
    if (r.failAfter == 0)
        return true;
    --r.failAfter;
    return false;
}

Block* Find(Registry& r, GSHandle h) {
    auto it = r.live.find(h);
    return it == r.live.end() ? nullptr : it->second;
}

} // namespace

GSHandle BMAllocateHandle(GSSize size, int flags, int) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    if (size < 0 || InjectedFailure(r))
        return nullptr;
    auto* block = new Block;
    block->bytes = static_cast<char*>(std::calloc(std::size_t(size > 0 ? size : 1), 1));
    if (block->bytes == nullptr) {
        delete block;
        return nullptr;
    }
    (void)flags; // blocks always start cleared
    block->size = size;
    r.live[&block->bytes] = block;
    return &block->bytes;
}

GSSize BMGetHandleSize(GSHandle handle) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Block* b = handle ? Find(r, handle) : nullptr;
    return b ? b->size : 0;
}

GSErrCode BMReallocHandle(GSHandle* handle, GSSize newSize, int flags, int) {
    if (handle == nullptr || *handle == nullptr || newSize < 0)
        return APIERR_BADPARS;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Block* b = Find(r, *handle);
    if (b == nullptr)
        return APIERR_BADPARS;
    if (InjectedFailure(r))
        return APIERR_MEMFULL;
    char* grown = static_cast<char*>(std::realloc(b->bytes, std::size_t(newSize > 0 ? newSize : 1)));
    if (grown == nullptr)
        return APIERR_MEMFULL;
    if (newSize > b->size)
        std::memset(grown + b->size, 0, std::size_t(newSize - b->size));
    (void)flags;
    b->bytes = grown;
    b->size = newSize;
    return NoError;
}

GSErrCode BMHandleToHandle(GSHandle source, GSHandle* target) {
    if (target == nullptr)
        return APIERR_BADPARS;
    *target = nullptr;
    if (source == nullptr)
        return NoError;
    GSSize size = BMGetHandleSize(source);
    GSHandle copy = BMAllocateHandle(size, 0, 0);
    if (copy == nullptr)
        return APIERR_MEMFULL;
    if (size > 0)
        std::memcpy(*copy, *source, std::size_t(size));
    *target = copy;
    return NoError;
}

void BMKillHandle(GSHandle* handle) {
    if (handle == nullptr || *handle == nullptr)
        return;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Block* b = Find(r, *handle);
    if (b != nullptr) {
        r.live.erase(*handle);
        std::free(b->bytes);
        delete b;
    }
    *handle = nullptr;
}

namespace Host {
std::size_t LiveHandleCount() {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.live.size();
}
void FailAllocationAfter(int allocations) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.failAfter = allocations;
}
} // namespace Host
