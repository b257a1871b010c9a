// The desktop stand-in of the handheld's firmware: one header for tests and parlando-host.
#pragma once

#include "atrac.h"
#include "audio.h"
#include "clock.h"
#include "decode_cost.h"
#include "dmac.h"
#include "event_flags.h"
#include "faults.h"
#include "guest_memory.h"
#include "io.h"
#include "modules.h"
#include "mutexes.h"
#include "sysmem.h"
#include "threads.h"

namespace standin {

// Back to a freshly booted machine: no devices, files, blocks, modules, ATRAC ids, faults or
// recorded DMA; memory zero.
void resetFirmware();

}  // namespace standin
