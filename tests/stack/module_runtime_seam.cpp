// On the handheld the stream decoder's heap and sort calls are the module's own, run on the
// calling thread's stack. The program is linked with them wrapped (CMakeLists.txt): on a painted
// stack they are the module's heap, of the module's size, and its heap sort; elsewhere the host's.
#include <cstddef>
#include <cstdint>

#include "module_runtime_seam.h"
#include "painted_stack.h"
#include "sys/psp/runtime/heap.h"
#include "sys/psp/runtime/module_heap.h"
#include "sys/psp/runtime/sort.h"

namespace {

using namespace parlando::runtime;

alignas(HeapAlignment) uint8_t heapMemory[ModuleHeapBytes];

Heap* heap() {
    static Heap moduleHeap{};
    if (moduleHeap.base == nullptr) initHeap(&moduleHeap, heapMemory, sizeof heapMemory);
    return &moduleHeap;
}

bool onModuleHeap(const void* data) {
    const auto* byte = static_cast<const uint8_t*>(data);
    return byte >= heapMemory && byte < heapMemory + sizeof heapMemory;
}

}  // namespace

uint32_t moduleHeapPeakBytes() { return heap()->peakBytesInUse; }
void resetModuleHeapPeak() { heap()->peakBytesInUse = heap()->bytesInUse; }

extern "C" {

void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void __real_free(void*);
void __real_qsort(void*, size_t, size_t, CompareElements);

void* __wrap_malloc(size_t bytes) {
    return stack_watch::onPaintedStack() ? heapAllocate(heap(), bytes) : __real_malloc(bytes);
}

void* __wrap_calloc(size_t count, size_t bytes) {
    return stack_watch::onPaintedStack() ? heapAllocateZeroed(heap(), count, bytes) : __real_calloc(count, bytes);
}

void* __wrap_realloc(void* data, size_t bytes) {
    const bool ours = data == nullptr ? stack_watch::onPaintedStack() : onModuleHeap(data);
    return ours ? heapResize(heap(), data, bytes) : __real_realloc(data, bytes);
}

void __wrap_free(void* data) {
    if (onModuleHeap(data))
        heapFree(heap(), data);
    else
        __real_free(data);
}

void __wrap_qsort(void* elements, size_t count, size_t bytes, CompareElements compare) {
    if (stack_watch::onPaintedStack())
        sortElements(elements, count, bytes, compare);
    else
        __real_qsort(elements, count, bytes, compare);
}

}  // extern "C"
