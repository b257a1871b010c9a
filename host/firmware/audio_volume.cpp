/*
 * Scales one sample with a 64-bit product, so a large volume cannot overflow before the clamp to
 * 16 bits.
 */
#include "firmware/audio_volume.h"

#include <algorithm>

namespace standin {

int16_t withVolume(int16_t sample, int volume) {
    if (volume == UnityVolume) return sample;
    const int64_t scaled = volume < 0x4000 ? (int64_t(sample) * volume) >> 15 : (int64_t(sample) * (volume >> 3)) >> 12;
    return int16_t(std::clamp<int64_t>(scaled, INT16_MIN, INT16_MAX));
}

}  // namespace standin
