// The handheld's side of sys/setup_pause.h: the routine is kept with the module's C library,
// whose qsort calls it.
#pragma once

namespace parlando::runtime {

// Calls the routine set by sys::setSetupPause, if any.
void pauseSetup();

}  // namespace parlando::runtime
