// One clip decoder on arbitrary clip bytes, opened from a pack and as a loose file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/clip_decoder.h"

namespace fuzzing {

// What a target adds around each clip: after an open that failed, and after the close.
struct ClipHooks {
    void (*afterFailedOpen)() = nullptr;
    void (*afterClose)() = nullptr;
};

// The bytes go into a pack between two other clips, and into a loose clip file; each is opened
// and decoded until it ends (or a bound on the frames), then closed twice. Any broken contract
// of the decoder interface stops the process.
void fuzzClip(parlando::DecoderInit init, const char* tag, const uint8_t* data, size_t size,
              const ClipHooks& hooks = {});

}  // namespace fuzzing
