// Decoding takes the processor's time. On the handheld it simply does; the desktop's firmware
// stand-in is told, so that its clock charges the decoding thread for it.
#pragma once

#include <cstdint>

namespace parlando::sys {

// After a decode call of the calling thread that delivered `frames` of a clip whose WAVE format
// tag is `formatTag`.
void spendDecodeTime(uint16_t formatTag, int32_t frames);

}  // namespace parlando::sys
