// The stand-in's SRC audio channel and what it played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/clock.h"

namespace standin {

// One block handed to the channel, as it is heard: its samples with the volume applied,
// interleaved stereo, copied from the caller's memory by the output call that took it.
struct CapturedBlock {
    Nanoseconds start;  // when the channel's mixer reached it
    uint32_t rate;
    int32_t volume;
    std::vector<int16_t> samples;
    Nanoseconds handedOver;  // when the output call gave it to the channel
};

// The channel keeps no block past its playing time unless asked to: a run that looks at none
// holds none, however long it is. Once asked, it keeps every block it takes from then on, until
// a reader takes them or the next reset.
void keepCapturedBlocks();
// The kept blocks, in the order taken. The last ones may start after clockNow(): the channel
// holds them, and plays them next.
std::vector<CapturedBlock> capturedBlocks();
// For a reader that follows a long run: the kept blocks whose playing time has ended, forgotten
// by the channel then.
std::vector<CapturedBlock> takeEndedBlocks();
// At the end of a run: every kept block, those still to play too, forgotten by the channel then.
std::vector<CapturedBlock> takeCapturedBlocks();

struct AudioChannelState {
    bool reserved;
    uint32_t rate;
    uint32_t blockFrames;
    Nanoseconds playingUntil;  // when the last block taken is heard to its end
    uint32_t refusedReservations;  // reservations refused for their rate since the reset
    uint32_t lastRefusedRate;
};
AudioChannelState audioChannel();

void resetAudio();  // releases the channel, forgets what it played and keeps nothing more

}  // namespace standin
