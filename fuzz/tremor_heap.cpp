/*
 * Passes the wrapped allocation calls on to the real allocator and notes the blocks handed out
 * while tracking is on. Frees and moves update the notes even when tracking is off, so a block
 * released late does not stay listed as live.
 */
#include "tremor_heap.h"

#include <unordered_map>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace tremor_heap {
namespace {

// On the unwrapped C++ heap and never destroyed: frees during exit still find it.
struct Heap {
    bool tracking = false;
    std::unordered_map<void*, size_t> blocks;
};

Heap& heap() {
    static Heap* const instance = new Heap;
    return *instance;
}

void* record(void* block, size_t size) {
    if (block != nullptr && heap().tracking) heap().blocks[block] = size;
    return block;
}

}  // namespace

void track(bool on) { heap().tracking = on; }

size_t liveBlocks() { return heap().blocks.size(); }

void releaseAll() {
    // Calls the real free, since the wrapped one would erase from the map during this loop.
    for (const auto& [block, size] : heap().blocks) __real_free(block);
    heap().blocks.clear();
}

}  // namespace tremor_heap

using tremor_heap::heap;

extern "C" {

void* __wrap_malloc(size_t size) { return tremor_heap::record(__real_malloc(size), size); }

void* __wrap_calloc(size_t count, size_t size) { return tremor_heap::record(__real_calloc(count, size), count * size); }

void* __wrap_realloc(void* block, size_t size) {
    void* moved = __real_realloc(block, size);
    // A failed realloc leaves the old block allocated, so its note stays; a null result for size 0
    // counts as a free.
    if (moved != nullptr || size == 0) heap().blocks.erase(block);
    return tremor_heap::record(moved, size);
}

void __wrap_free(void* block) {
    heap().blocks.erase(block);
    __real_free(block);
}
}
