// The module's heap as the stream decoder uses it on a painted stack (module_runtime_seam.cpp).
#pragma once

#include <cstdint>

// The most it held since the last reset, block headers included.
uint32_t moduleHeapPeakBytes();
void resetModuleHeapPeak();
