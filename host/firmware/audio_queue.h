// The SRC channel's queue as the emulator keeps it (PPSSPP's sceAudio): every output call copies
// its block into the queue at once, and the mixer takes the queue's samples out every 64 frames
// of its own 44100 Hz output (an update every 1.451 ms from boot).
//
// An update first counts 64 frames off every waiting output call and ends the wait of each one
// whose count has run out, then takes 128 × rate / 44100 samples (whole samples, rounded down)
// from the queue: at 44100 Hz 64 frames, at 22050 Hz 32, at 48000 Hz 69 and a half. An output
// call that finds the queue empty returns at once; otherwise it counts as many frames as the
// queue holds then (before its own block) and returns after the update that ends the count: at
// 44100 Hz once the mixer has taken the last of them, at 22050 Hz once it has taken half of
// them, at 48000 Hz once it has taken some of the new block too. So the queue is deeper at lower
// rates: about two blocks at 22050 Hz, one at 44100 Hz. The stand-in works out those moments from the update count instead of running
// every update. The emulator's share per update, rounded down, stretches a block at 48000 Hz by
// a quarter percent, at 8000 Hz by one percent.
#pragma once

#include <cstdint>

#include "firmware/clock.h"

namespace standin {

struct BlockTimes {
    Nanoseconds start;  // the mixer reaches its first sample
    Nanoseconds end;    // and is past its last
};

class MixerQueue {
public:
    // The channel's rate from a reservation on (the queue is empty then).
    void setRate(uint32_t rate);
    // Runs the updates due by `now`.
    void runUntil(Nanoseconds now);
    bool empty() const { return queuedSamples_ == 0; }
    // For an output call at the time of the last runUntil that finds the queue not empty: the
    // update that ends its wait.
    Nanoseconds waitEnd() const;
    // Adds a block of `frames` stereo frames at the time of the last runUntil.
    BlockTimes push(uint32_t frames);

private:
    uint64_t position(uint64_t update) const { return update * samplesPerUpdate_; }
    Nanoseconds timeOf(uint64_t position) const;

    uint32_t samplesPerUpdate_ = 128;
    uint64_t nextUpdate_ = 1;  // the first update not run yet
    uint64_t queuedSamples_ = 0;
};

}  // namespace standin
