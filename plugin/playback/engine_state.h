// The playback engine's record, shared by its entry points, readThread and soundThread.
#pragma once

#include <cstdint>

#include "playback/clip_decoder.h"
#include "playback/kernel_objects.h"
#include "sys/shared_word.h"

namespace parlando {

inline constexpr int32_t BlockFrames = 1600;
inline constexpr int32_t HalfFrames = 24000;
inline constexpr int32_t RingFrames = 2 * HalfFrames;
inline constexpr uint32_t FileNameBytes = 64;  // 63 characters and a zero byte

inline constexpr SceUID NoThread = -1;
inline constexpr uint32_t LowestChannelRate = 8000;
inline constexpr int32_t NoChannel = -1;

// readFlag
inline constexpr uint32_t ReadPlay = 0x100000;
inline constexpr uint32_t ReadStop = 0x200000;
inline constexpr uint32_t ReadFillFirst = 0x400000;
inline constexpr uint32_t ReadFillSecond = 0x800000;
inline constexpr uint32_t ReadExit = 0x20000000;
inline constexpr uint32_t ReadStarted = 0x400;
inline constexpr uint32_t ReadStopped = 0x800;

// soundFlag
inline constexpr uint32_t SoundStart = 0x1;
inline constexpr uint32_t SoundStop = 0x2;
inline constexpr uint32_t SoundPlaying = 0x4;
inline constexpr uint32_t SoundExit = 0x200;

struct PendingRequest {
    DecoderInit init;
    uint32_t voiceId;  // 0: play `fileName`
    char fileName[FileNameBytes];
};

struct PlaybackEngine {
    // Read by the game's threads in requestVoice and stopVoice, also while start and stop
    // create and delete the objects.
    SharedWord<KernelObject> requestMutex;
    SharedWord<KernelObject> readFlag;
    SharedWord<KernelObject> soundFlag;
    SceUID soundThread = NoThread;
    SceUID readThread = NoThread;
    PendingRequest pendingRequest{};  // under requestMutex
    SharedWord<int32_t> volume;     // percent; set by the game's threads, read by soundThread
    // readThread's
    ClipDecoder decoder{};
    uint32_t channelRate = 0;
    int32_t firstHalfCount = 0;
    int32_t secondHalfCount = 0;
    // written by readThread, read by soundThread before every block
    SharedWord<int32_t> audioChannel{NoChannel};
    // soundThread's
    int32_t playPosition = 0;
    uint32_t outputRate = 0;      // the channel's rate while this output runs
    bool blockInChannel = false;  // handed over and perhaps still playing
};

extern PlaybackEngine playbackEngine;

// Frames 0 to 23999 are the first half, 24000 to 47999 the second.
extern uint8_t pcmRing[RingFrames * PcmFrameBytes];

// A block's playing time, rounded up. A rate below every one the channel takes (a clip's,
// remembered after a failed release) counts as the lowest: a block never lasts longer.
inline SceUInt blockMicroseconds(uint32_t rate) {
    if (rate < LowestChannelRate) rate = LowestChannelRate;
    return (uint32_t(BlockFrames) * 1000000u + rate - 1) / rate;
}

int readLoop(SceSize argumentLength, void* argumentBlock);
int soundLoop(SceSize argumentLength, void* argumentBlock);

}  // namespace parlando
