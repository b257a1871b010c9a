/*
 * Stands between the wrapped C heap calls and the real allocator, with a table of the requested
 * size of each block. The wrappers test the limit, call the real function and record the result,
 * while the tremor_heap functions read or change the same counters. One mutex guards it all; the
 * Heap methods do not take it, so their caller must hold it. The live total equals the sum of the
 * sizes in the table.
 */
#include "tremor_heap.h"

#include <limits>
#include <mutex>
#include <unordered_map>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace tremor_heap {
namespace {

constexpr size_t NoLimit = std::numeric_limits<size_t>::max();

// The table lives on the unwrapped C++ heap and is never destroyed, so that frees during the
// program's exit still find it.
struct Block {
    size_t size;
    bool watched;
};

struct Heap {
    std::mutex lock;
    std::unordered_map<void*, Block> blocks;
    size_t live = 0;
    size_t peak = 0;
    size_t limit = NoLimit;
    bool watching = false;

    // Null and unknown blocks count as 0, so a realloc of null is judged like a malloc, and
    // forgetting null changes nothing.
    size_t held(void* block) const {
        const auto found = blocks.find(block);
        return found == blocks.end() ? 0 : found->second.size;
    }
    // The first test keeps limit - size from wrapping below zero. With limit 1000, live 900 and
    // 300 stillHeld, a size of 400 fits (600 <= 600) and 401 does not.
    bool fits(size_t stillHeld, size_t size) const { return size <= limit && live - stillHeld <= limit - size; }
    void note(size_t total) {
        if (total > peak) peak = total;
    }
    void record(void* block, size_t size) {
        blocks[block] = {size, watching};
        live += size;
        note(live);
    }
    void forget(void* block) {
        live -= held(block);
        blocks.erase(block);
    }
};

Heap& heap() {
    static Heap* const instance = new Heap;
    return *instance;
}

}  // namespace

size_t liveBytes() {
    std::lock_guard guard(heap().lock);
    return heap().live;
}

size_t peakBytes() {
    std::lock_guard guard(heap().lock);
    return heap().peak;
}

void resetPeak() {
    std::lock_guard guard(heap().lock);
    heap().peak = heap().live;
}

void limitTo(size_t bytes) {
    std::lock_guard guard(heap().lock);
    heap().limit = bytes;
}

void limitless() { limitTo(NoLimit); }

void watch(bool on) {
    std::lock_guard guard(heap().lock);
    heap().watching = on;
}

size_t watchedBlocks() {
    std::lock_guard guard(heap().lock);
    size_t count = 0;
    for (const auto& entry : heap().blocks) count += entry.second.watched ? 1 : 0;
    return count;
}

void releaseWatched() {
    std::lock_guard guard(heap().lock);
    for (auto entry = heap().blocks.begin(); entry != heap().blocks.end();) {
        if (!entry->second.watched) {
            ++entry;
            continue;
        }
        // The real free, because the wrapped one would lock the mutex that this thread already
        // holds.
        __real_free(entry->first);
        heap().live -= entry->second.size;
        entry = heap().blocks.erase(entry);
    }
}

}  // namespace tremor_heap

using tremor_heap::heap;

extern "C" void* __wrap_malloc(size_t size) {
    std::lock_guard guard(heap().lock);
    if (!heap().fits(0, size)) return nullptr;
    void* block = __real_malloc(size);
    if (block != nullptr) heap().record(block, size);
    return block;
}

extern "C" void* __wrap_calloc(size_t count, size_t size) {
    // Refuses a product that would overflow before it is computed; the test for 0 avoids a
    // division by zero.
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return nullptr;
    std::lock_guard guard(heap().lock);
    if (!heap().fits(0, count * size)) return nullptr;
    void* block = __real_calloc(count, size);
    if (block != nullptr) heap().record(block, count * size);
    return block;
}

extern "C" void* __wrap_realloc(void* block, size_t size) {
    std::lock_guard guard(heap().lock);
    // The limit counts the new size in place of the old, while the peak counts both: at live 100,
    // growing 40 to 60 needs a limit of 120 but notes a peak of 160.
    if (!heap().fits(heap().held(block), size)) return nullptr;
    // While a block moves, the old and the new one are both held.
    heap().note(heap().live + size);
    void* moved = __real_realloc(block, size);
    // After a failure the old block is still the caller's, so its entry stays. Null for size 0 is
    // taken as a free.
    if (moved == nullptr && size != 0) return nullptr;
    heap().forget(block);
    // The mark follows the watching state of now, not the old block's mark.
    if (moved != nullptr) heap().record(moved, size);
    return moved;
}

extern "C" void __wrap_free(void* block) {
    {
        // The entry goes before the block does: once freed, the address may be handed to another
        // thread, whose new entry a late forget would erase.
        std::lock_guard guard(heap().lock);
        heap().forget(block);
    }
    __real_free(block);
}
