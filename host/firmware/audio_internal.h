// What the clock needs of the audio channel; called under the kernel lock.
#pragma once

#include "firmware/clock.h"

namespace standin::audio_core {

// The channel's mixer takes the samples due by `now`.
void runMixerUntil(Nanoseconds now);

}  // namespace standin::audio_core
