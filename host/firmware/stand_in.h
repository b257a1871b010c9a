// The desktop stand-in of the handheld's firmware: one header for tests and parlando-host.
#pragma once

#include "firmware/atrac.h"
#include "firmware/audio.h"
#include "firmware/clock.h"
#include "firmware/decode_cost.h"
#include "firmware/dmac.h"
#include "firmware/event_flags.h"
#include "firmware/faults.h"
#include "firmware/guest_memory.h"
#include "firmware/io.h"
#include "firmware/modules.h"
#include "firmware/mutexes.h"
#include "firmware/sysmem.h"
#include "firmware/threads.h"

namespace standin {

// Back to a freshly booted machine: no devices, files, blocks, modules, ATRAC ids, faults or
// recorded DMA; memory zero.
void resetFirmware();

}  // namespace standin
