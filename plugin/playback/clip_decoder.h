// What every clip decoder offers the playback engine.
#pragma once

#include <cstdint>

#include "core/file_io.h"

namespace parlando {

// A clip inside the open voice pack; the pack file is already positioned at `offset`.
struct ClipSource {
    FileHandle file;
    uint32_t offset;
    uint32_t size;
};

struct ClipDecoder {
    // source: a ClipSource when fromPack is 1, a zero-terminated path when it is 0. 1 on success.
    int (*open)(const void* source, int fromPack);
    // Writes exactly `frameCount` stereo frames, silence after the clip's end; returns the clip's share.
    int32_t (*decode)(void* frames, int32_t frameCount);
    // Releases the clip; harmless when repeated or when nothing is open.
    void (*close)();
    int32_t framesDelivered;
    int32_t totalFrames;  // -1 while unknown
    // Same order and widths as the first fields of a WAVE "fmt " chunk.
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
};

// Zeroes the record and installs the format's routines. Cannot fail; returns 1.
using DecoderInit = int (*)(ClipDecoder* decoder);

inline constexpr uint32_t PcmFrameBytes = 4;  // interleaved stereo, signed 16-bit

}  // namespace parlando
