// The stand-in's SRC audio channel and what it played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock.h"

namespace standin {

// One block handed to the channel, as the hardware plays it: its samples with the volume
// applied, interleaved stereo. Like the handheld's, the channel copies nothing at hand-over: it
// reads the samples from the caller's memory while it plays them, and the stand-in reads them
// when the block's playing time ends. What the caller wrote there before then is what is heard.
struct CapturedBlock {
    Nanoseconds start;  // when the channel began to play it
    uint32_t rate;
    int32_t volume;
    std::vector<int16_t> samples;
    Nanoseconds handedOver;  // when the output call gave it to the channel
};

// Every block the channel took, in order. The last one may start after clockNow(): the channel
// has it, and plays it next. A block still playing or waiting holds its samples as the memory
// holds them now.
std::vector<CapturedBlock> capturedBlocks();
// The blocks from the `first` one on (counted from 0 in the order taken), for a reader that
// follows the run.
std::vector<CapturedBlock> capturedBlocksFrom(size_t first);

struct AudioChannelState {
    bool reserved;
    uint32_t rate;
    uint32_t blockFrames;
    Nanoseconds playingUntil;  // end of the last block taken
    uint32_t refusedReservations;  // reservations refused for their rate since the reset
    uint32_t lastRefusedRate;
};
AudioChannelState audioChannel();

// Writes the blocks as a 16-bit stereo WAV file at the first block's rate. Where the rate
// changes, one block's length of silence follows and a cue point labelled with the new rate
// (in a "cue " chunk and a "LIST"/"adtl" chunk behind the samples) marks where it begins; the
// blocks themselves are written unchanged. Written under a temporary name and renamed, so a
// failure leaves no partial file. False when the file could not be written.
bool writeCapturedWav(const std::vector<CapturedBlock>& blocks, const std::string& path);

void resetAudio();  // releases the channel, forgets what it played

}  // namespace standin
