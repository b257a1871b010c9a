// The ATRAC library's reading of an ATRAC3 / ATRAC3plus RIFF WAVE header.
#pragma once

#include <cstdint>
#include <vector>

namespace standin {

enum class AtracCodec { Atrac3plus, Atrac3 };

struct AtracTrack {
    AtracCodec codec;
    uint16_t channels;
    uint16_t frameBytes;           // the fmt chunk's block alignment: one codec frame
    uint32_t frameSamples;         // 2048 ATRAC3plus, 1024 ATRAC3
    uint32_t dataOffset;           // of the first sample byte, from the file's start
    uint32_t dataSize;             // as the data chunk declares it; may reach past the buffer
    uint32_t dataFrames;           // whole frames in the data chunk
    uint32_t firstValidSample;     // decoded samples before it are the encoder's delay
    uint32_t endSample;            // one past the last sample played, in decoded samples
    std::vector<uint8_t> codecConfig;  // ATRAC3: the 14 bytes after cbSize, FFmpeg's extradata
};

// 0 and the track, or the firmware's error for the header in `bytes`.
int parseAtracTrack(const uint8_t* bytes, uint32_t size, AtracTrack& track);

}  // namespace standin
