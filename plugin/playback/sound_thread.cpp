// "soundThread": hands the PCM ring to the audio channel one block at a time. The channel's
// blocking output paces it; a stop, start or exit order is seen at the latest one block later.
//
// The channel reads a block straight from the ring while it plays it, after the output call that
// handed it over has returned. So a half is refilled only once its last block has played out (the
// request waits one block into the other half), and a stop is answered only once the block
// handed over last has played out: after the answer readThread may write any part of the ring.
#include "playback/engine_state.h"

namespace parlando {
namespace {

PlaybackEngine& engine = playbackEngine;

constexpr uint32_t SoundOrders = SoundExit | SoundStop | SoundStart | SoundPlaying;
constexpr int32_t FillSecondAt = BlockFrames;
constexpr int32_t FillFirstAt = HalfFrames + BlockFrames;

int32_t hardwareVolume(int32_t percent) { return percent * sys::AudioVolumeMax / 100; }

void drainChannel() {
    if (!engine.blockInChannel) return;
    sceKernelDelayThread(blockMicroseconds(engine.outputRate));
    engine.blockInChannel = false;
}

void stop() {
    drainChannel();
    clearEventFlag(engine.soundFlag.get(), SoundStop | SoundPlaying);
    setEventFlag(engine.readFlag.get(), ReadStopped);
}

void start() {
    clearEventFlag(engine.soundFlag.get(), SoundStart);
    if (engine.audioChannel.get() != NoChannel) {
        engine.playPosition = 0;
        engine.outputRate = engine.channelRate;
        setEventFlag(engine.soundFlag.get(), SoundPlaying);
    }
    setEventFlag(engine.readFlag.get(), ReadStarted);
}

// A block the channel refuses ends the output, as a missing channel does, rather than letting
// the loop run unpaced.
void playBlock() {
    if (engine.audioChannel.get() == NoChannel) {
        clearEventFlag(engine.soundFlag.get(), SoundPlaying);
        return;
    }
    if (engine.playPosition == FillSecondAt)
        setEventFlag(engine.readFlag.get(), ReadFillSecond);
    else if (engine.playPosition == FillFirstAt)
        setEventFlag(engine.readFlag.get(), ReadFillFirst);
    uint8_t* block = pcmRing + uint32_t(engine.playPosition) * PcmFrameBytes;
    if (sceAudioSRCOutputBlocking(hardwareVolume(engine.volume.get()), block) < 0) {
        clearEventFlag(engine.soundFlag.get(), SoundPlaying);
        return;
    }
    engine.blockInChannel = true;
    engine.playPosition = (engine.playPosition + BlockFrames) % RingFrames;
}

}  // namespace

int soundLoop(SceSize, void*) {
    for (;;) {
        const uint32_t seen = waitEventFlag(engine.soundFlag.get(), SoundOrders, sys::WaitAny);
        if (seen & SoundExit)
            break;
        else if (seen & SoundStop)
            stop();
        else if (seen & SoundStart)
            start();
        else if (seen & SoundPlaying)
            playBlock();
    }
    clearEventFlag(engine.soundFlag.get(), SoundExit);
    return sceKernelExitDeleteThread(0);
}

}  // namespace parlando
