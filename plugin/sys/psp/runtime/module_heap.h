// The module's heap: 256 KiB in the partition block "block", taken at the first allocation and
// kept for the module's life.
#pragma once

#include <cstdint>

#include "sys/psp/runtime/heap.h"

namespace parlando::runtime {

inline constexpr uint32_t ModuleHeapBytes = 256 * 1024;
inline constexpr char ModuleHeapBlockName[] = "block";

// Null while the block cannot be had; a later call tries again.
Heap* moduleHeap();

}  // namespace parlando::runtime
