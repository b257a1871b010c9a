// The Ogg target's seam in front of Tremor's heap (malloc, calloc, realloc and free of the
// statically linked code are wrapped at link time). While a decoder call runs, every block is
// recorded, so the target can tell the decoder's leaks from Tremor's own.
#pragma once

#include <cstddef>

namespace tremor_heap {

void track(bool on);
size_t liveBlocks();  // recorded blocks not yet freed
void releaseAll();    // frees the recorded blocks that are still live

}  // namespace tremor_heap
