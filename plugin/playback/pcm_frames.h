// Helpers the decoders share for turning clip samples into the engine's stereo frames.
#pragma once

#include <cstdint>
#include <cstring>

#include "playback/clip_decoder.h"

namespace parlando {

// Mono samples were read into the upper half of the buffer (2n bytes in); spreading forward
// never overwrites a sample still to be spread.
inline void spreadMonoToStereo(void* frames, int32_t frameCount, int32_t samples) {
    auto* out = static_cast<int16_t*>(frames);
    const int16_t* in = out + frameCount;
    for (int32_t i = 0; i < samples; ++i) {
        const int16_t sample = in[i];
        out[2 * i] = sample;
        out[2 * i + 1] = sample;
    }
}

// Frames `from` to `frameCount - 1` become silence.
inline void silenceFrom(void* frames, int32_t from, int32_t frameCount) {
    if (from < frameCount)
        std::memset(static_cast<uint8_t*>(frames) + uint32_t(from) * PcmFrameBytes, 0,
                    uint32_t(frameCount - from) * PcmFrameBytes);
}

// Where a decoder reads its clip's own samples: the buffer itself for stereo, its upper half for mono.
inline void* sampleDestination(void* frames, int32_t frameCount, uint16_t channels) {
    return channels == 1 ? static_cast<uint8_t*>(frames) + uint32_t(frameCount) * 2 : frames;
}

}  // namespace parlando
