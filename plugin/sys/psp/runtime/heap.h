// The module's heap: first fit over one block of memory, free neighbours merged at once. Only
// the stream decoder allocates, a few dozen buffers per clip, all given back when the clip is
// cleared, so the block is whole again between clips.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parlando::runtime {

// 8 on the handheld: the largest alignment its types need, as its C library's malloc gives.
inline constexpr uint32_t HeapAlignment = 2 * sizeof(void*);

struct HeapChunk;

struct Heap {
    uint8_t* base;
    uint32_t size;
    HeapChunk* firstFree;  // in address order
    uint32_t bytesInUse;   // chunk sizes, headers included
    uint32_t peakBytesInUse;
};

// Takes the memory (trimmed to the alignment); false when it holds no chunk.
bool initHeap(Heap* heap, void* memory, uint32_t bytes);
// Null when no free chunk is large enough; a request of 0 bytes still gets a chunk.
void* heapAllocate(Heap* heap, size_t bytes);
void* heapAllocateZeroed(Heap* heap, size_t count, size_t elementBytes);
// Grows in place into a free neighbour when it can; on failure the old data stays valid.
void* heapResize(Heap* heap, void* data, size_t bytes);
void heapFree(Heap* heap, void* data);
// The largest request that would succeed now.
uint32_t heapLargestFree(const Heap* heap);

}  // namespace parlando::runtime
