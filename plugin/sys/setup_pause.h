// Tremor sets a stream's decoding up (its codebooks, at the first decode) in one call, which
// holds the processor for many milliseconds on the handheld. It calls qsort once for each
// codebook and floor, and the module's qsort first calls the routine set here, so that the
// thread setting a stream up can give the processor up between two books. On the desktop Tremor
// sorts with the desktop's C library: the routine is never called there.
#pragma once

namespace parlando::sys {

using SetupPause = void (*)();

// Null for none. Only the thread that decodes calls Tremor, so only it meets the routine.
void setSetupPause(SetupPause pause);

}  // namespace parlando::sys
