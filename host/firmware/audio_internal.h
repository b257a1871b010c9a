// What the clock needs of the audio channel; called under the kernel lock.
#pragma once

#include "firmware/clock.h"

namespace standin::audio_core {

// The channel reads the samples of every block whose playing time has ended by `now`.
void readBlocksEndedBy(Nanoseconds now);

}  // namespace standin::audio_core
