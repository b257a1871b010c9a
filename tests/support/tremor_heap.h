// A link-time seam in front of the heap that Tremor and libogg use (their calls to malloc,
// calloc, realloc and free are wrapped at link time; C++ allocations are not). It counts the
// bytes they hold and can make the heap smaller than the handheld's, so that a stream that
// cannot get its memory can be tried on the desktop; and it can mark the blocks taken while a
// decoder call runs, so that a fuzz target tells the decoder's leaks from Tremor's own.
#pragma once

#include <cstddef>

namespace tremor_heap {

size_t liveBytes();  // requested bytes not yet freed
size_t peakBytes();  // highest live total since resetPeak; a moving realloc counts both blocks
void resetPeak();
// Allocations that would take the live total past `bytes` fail; limitless() lifts the limit.
void limitTo(size_t bytes);
void limitless();

// While watching, each block taken is marked until it is freed.
void watch(bool on);
size_t watchedBlocks();  // marked blocks not yet freed
void releaseWatched();   // frees the marked blocks that are still live

}  // namespace tremor_heap
