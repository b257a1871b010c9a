// A link-time seam in front of the heap that Tremor and libogg use (their calls to malloc,
// calloc, realloc and free are wrapped at link time; C++ allocations are not). It counts the
// bytes they hold and can make the heap smaller than the handheld's, so that a stream that
// cannot get its memory can be tried on the desktop.
#pragma once

#include <cstddef>

namespace tremor_heap {

size_t liveBytes();  // requested bytes not yet freed
size_t peakBytes();  // highest live total since resetPeak; a moving realloc counts both blocks
void resetPeak();
// Allocations that would take the live total past `bytes` fail; limitless() lifts the limit.
void limitTo(size_t bytes);
void limitless();

}  // namespace tremor_heap
