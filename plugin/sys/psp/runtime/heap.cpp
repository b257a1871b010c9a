/*
 * Cuts one block of memory into chunks that lie side by side, each led by its size. Allocation
 * takes the first free chunk that fits and gives back the tail beyond the request; freeing and
 * resizing return memory through the same merging insert, so no two free chunks touch. A chunk is
 * either in use or in the address-ordered free list, and bytesInUse counts the former. Nothing
 * here locks, so calls on one heap must not overlap.
 */
#include "sys/psp/runtime/heap.h"

#include "sys/psp/runtime/bytes.h"

namespace parlando::runtime {

// Every chunk starts with its size; a free chunk also holds the next free one.
struct HeapChunk {
    uint32_t size;
    HeapChunk* nextFree;
};

namespace {

constexpr uint32_t HeaderBytes = HeapAlignment;
static_assert(sizeof(HeapChunk) <= HeaderBytes);
// A remainder smaller than this stays with the chunk instead of becoming a free chunk.
constexpr uint32_t SmallestChunk = 2 * HeaderBytes;

uint8_t* payload(HeapChunk* chunk) { return reinterpret_cast<uint8_t*>(chunk) + HeaderBytes; }

HeapChunk* chunkOf(void* data) { return reinterpret_cast<HeapChunk*>(static_cast<uint8_t*>(data) - HeaderBytes); }

// For the last chunk this is the heap's end, so compare the result before reading through it.
HeapChunk* chunkAfter(HeapChunk* chunk) {
    return reinterpret_cast<HeapChunk*>(reinterpret_cast<uint8_t*>(chunk) + chunk->size);
}

// The chunk size for a request, or 0 when no heap could hold it.
uint32_t chunkSizeFor(const Heap* heap, size_t bytes) {
    // Without this a huge request would wrap in the sum below and come out small.
    if (bytes > heap->size) return 0;
    // With 8-byte alignment, 20 bytes take 20 + 15 rounded down to 32, and 0 bytes take the
    // smallest chunk, 16.
    const uint32_t size = (uint32_t(bytes) + HeaderBytes + HeapAlignment - 1) & ~(HeapAlignment - 1);
    return size < SmallestChunk ? SmallestChunk : size;
}

void noteInUse(Heap* heap, int64_t change) {
    heap->bytesInUse = uint32_t(int64_t(heap->bytesInUse) + change);
    if (heap->bytesInUse > heap->peakBytesInUse) heap->peakBytesInUse = heap->bytesInUse;
}

// Puts a chunk into the free list in address order, merged with free neighbours.
void insertFree(Heap* heap, HeapChunk* chunk) {
    HeapChunk* previous = nullptr;
    HeapChunk* next = heap->firstFree;
    while (next != nullptr && next < chunk) previous = next, next = next->nextFree;
    chunk->nextFree = next;
    // The merge with the next chunk comes first, so that the merge with the previous one takes
    // over the combined size.
    if (next != nullptr && chunkAfter(chunk) == next) {
        chunk->size += next->size;
        chunk->nextFree = next->nextFree;
    }
    if (previous != nullptr && chunkAfter(previous) == chunk) {
        previous->size += chunk->size;
        previous->nextFree = chunk->nextFree;
    } else {
        (previous == nullptr ? heap->firstFree : previous->nextFree) = chunk;
    }
}

// Cuts the tail beyond `size` off a chunk in use and gives it back.
void splitTail(Heap* heap, HeapChunk* chunk, uint32_t size) {
    if (chunk->size - size < SmallestChunk) return;
    auto* tail = reinterpret_cast<HeapChunk*>(reinterpret_cast<uint8_t*>(chunk) + size);
    tail->size = chunk->size - size;
    chunk->size = size;
    insertFree(heap, tail);
}

// Unlinks `chunk` from the free list; `previous` is the free chunk before it or null.
void unlinkFree(Heap* heap, HeapChunk* previous, HeapChunk* chunk) {
    (previous == nullptr ? heap->firstFree : previous->nextFree) = chunk->nextFree;
}

}  // namespace

bool initHeap(Heap* heap, void* memory, uint32_t bytes) {
    // The start rounds up and the end rounds down: with 8-byte alignment, 64 bytes at 0x1003
    // become 0x1008 to 0x1040, which is 56 bytes.
    const uintptr_t start = (uintptr_t(memory) + HeapAlignment - 1) & ~uintptr_t(HeapAlignment - 1);
    const uintptr_t end = (uintptr_t(memory) + bytes) & ~uintptr_t(HeapAlignment - 1);
    *heap = Heap{};
    if (memory == nullptr || end < start + SmallestChunk) return false;
    heap->base = reinterpret_cast<uint8_t*>(start);
    heap->size = uint32_t(end - start);
    heap->firstFree = reinterpret_cast<HeapChunk*>(heap->base);
    heap->firstFree->size = heap->size;
    heap->firstFree->nextFree = nullptr;
    return true;
}

void* heapAllocate(Heap* heap, size_t bytes) {
    const uint32_t size = chunkSizeFor(heap, bytes);
    if (size == 0) return nullptr;
    HeapChunk* previous = nullptr;
    for (HeapChunk* chunk = heap->firstFree; chunk != nullptr; previous = chunk, chunk = chunk->nextFree) {
        if (chunk->size < size) continue;
        // Unlinked before the split: otherwise insertFree would find this chunk right before the
        // tail and merge the two again.
        unlinkFree(heap, previous, chunk);
        splitTail(heap, chunk, size);
        noteInUse(heap, chunk->size);
        return payload(chunk);
    }
    return nullptr;
}

void* heapAllocateZeroed(Heap* heap, size_t count, size_t elementBytes) {
    if (elementBytes != 0 && count > SIZE_MAX / elementBytes) return nullptr;
    void* data = heapAllocate(heap, count * elementBytes);
    if (data != nullptr) fillBytes(data, 0, count * elementBytes);
    return data;
}

void heapFree(Heap* heap, void* data) {
    if (data == nullptr) return;
    HeapChunk* chunk = chunkOf(data);
    // Counted before insertFree, which may add a neighbour's size to this chunk.
    noteInUse(heap, -int64_t(chunk->size));
    insertFree(heap, chunk);
}

void* heapResize(Heap* heap, void* data, size_t bytes) {
    if (data == nullptr) return heapAllocate(heap, bytes);
    const uint32_t size = chunkSizeFor(heap, bytes);
    if (size == 0) return nullptr;
    HeapChunk* chunk = chunkOf(data);
    const uint32_t oldSize = chunk->size;
    if (size > chunk->size) {
        HeapChunk* previous = nullptr;
        HeapChunk* next = heap->firstFree;
        while (next != nullptr && next < chunk) previous = next, next = next->nextFree;
        // Growing in place needs a free chunk that starts exactly where this one ends and makes up
        // the missing bytes.
        if (next == nullptr || chunkAfter(chunk) != next || chunk->size + next->size < size) {
            void* moved = heapAllocate(heap, bytes);
            if (moved == nullptr) return nullptr;
            copyBytes(moved, data, chunk->size - HeaderBytes);
            heapFree(heap, data);
            return moved;
        }
        unlinkFree(heap, previous, next);
        // Takes the whole neighbour; the split below gives back the surplus. Growing 32 to 48
        // bytes into a free 64 makes 96, returns 48 and counts 16 more in use.
        chunk->size += next->size;
    }
    splitTail(heap, chunk, size);
    noteInUse(heap, int64_t(chunk->size) - int64_t(oldSize));
    return data;
}

uint32_t heapLargestFree(const Heap* heap) {
    uint32_t largest = 0;
    for (const HeapChunk* chunk = heap->firstFree; chunk != nullptr; chunk = chunk->nextFree)
        if (chunk->size > largest) largest = chunk->size;
    // The header comes off: with 8-byte headers, a free chunk of 64 can answer a request of 56.
    return largest < SmallestChunk ? 0 : largest - HeaderBytes;
}

}  // namespace parlando::runtime
