/*
 * Creates one shared heap on demand; later calls return it without asking the firmware again.
 */
#include "sys/psp/runtime/module_heap.h"

#include "sys/firmware.h"

namespace parlando::runtime {
namespace {

Heap heap;
bool heapReady = false;

}  // namespace

Heap* moduleHeap() {
    if (heapReady) return &heap;
    const SceUID block =
        sceKernelAllocPartitionMemory(sys::UserPartition, ModuleHeapBlockName, sys::AllocLowest, ModuleHeapBytes, nullptr);
    if (block < 0) return nullptr;
    heapReady = initHeap(&heap, sceKernelGetBlockHeadAddr(block), ModuleHeapBytes);
    // Without this, a failed set-up would keep its block while a later call takes another.
    if (!heapReady) sceKernelFreePartitionMemory(block);
    return heapReady ? &heap : nullptr;
}

}  // namespace parlando::runtime
