// The channel's volume as the emulator applies it (PPSSPP on a desktop processor): 0x8000 is full
// volume and copies the samples; below 0x4000 a sample becomes sample × volume / 0x8000 rounded
// down (an arithmetic shift, as fixed-point hardware rounds too); from 0x4000 up the emulator
// works with the volume's top 17 bits only (volume / 8, then sample × that / 0x1000, rounded
// down) and clamps to 16 bits. Above 0x80000 the emulator's product overflows 32 bits; the
// stand-in clamps there as well.
#pragma once

#include <cstdint>

namespace standin {

inline constexpr int UnityVolume = 0x8000;

int16_t withVolume(int16_t sample, int volume);

}  // namespace standin
