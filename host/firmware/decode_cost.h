// The stand-in's cost model of decoding: the handheld's processor needs time for every decode
// call, and while readThread decodes, soundThread (of the same priority) cannot run. The thread
// that decoded is charged virtual time at its format's rate and keeps the processor meanwhile;
// the audio channel plays on.
//
// Default rates, in clip frames per second of the handheld's processor, estimated for its
// slower clock (222 MHz; the faster one, 333 MHz, decodes half as fast again):
//   wav  2000000  a copy out of the memory stick's reads (8 MB/s)
//   ogg   350000  Tremor's integer decoding, as the emulator measured it for the module's own
//                 Tremor on stereo 44100 Hz clips (24000 frames in 68 ms); mono and lower rates
//                 decode faster, the handheld's memory stalls make it slower
//   at3  1500000  the media engine decodes; the processor only feeds and collects
// A rate of 0 makes a format's decoding free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

inline constexpr uint32_t DefaultWavDecodeRate = 2000000;
inline constexpr uint32_t DefaultOggDecodeRate = 350000;
inline constexpr uint32_t DefaultAt3DecodeRate = 1500000;

// `format`: "wav", "ogg" or "at3"; false for another name.
bool setDecodeRate(const std::string& format, uint32_t framesPerSecond);
std::optional<uint32_t> decodeRate(const std::string& format);

// Called by the plug-in's target layer after a decode call of the calling plug-in thread: PCM
// (format tag 1) is "wav", ATRAC3 (0x270) and ATRAC3plus (0xFFFE) are "at3", Vorbis (0x99)
// "ogg"; other tags cost nothing.
void spendDecodeTime(uint16_t formatTag, int32_t frames);

void resetDecodeRates();  // back to the defaults (part of resetFirmware)

}  // namespace standin
