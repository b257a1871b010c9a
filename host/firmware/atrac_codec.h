// One ATRAC3 or ATRAC3plus decoder of FFmpeg's libavcodec, fed one codec frame at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "firmware/atrac_track.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace standin {

class AtracCodecDecoder {
public:
    AtracCodecDecoder() = default;
    ~AtracCodecDecoder();
    AtracCodecDecoder(const AtracCodecDecoder&) = delete;
    AtracCodecDecoder& operator=(const AtracCodecDecoder&) = delete;

    bool open(const AtracTrack& track);
    // Decodes one whole frame of `frameBytes` into `frameSamples` interleaved stereo 16-bit
    // frames (a mono source on both sides); false for a frame the decoder rejects.
    bool decodeFrame(const uint8_t* frame, std::vector<int16_t>& stereo);

private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    uint16_t frameBytes_ = 0;
    uint32_t frameSamples_ = 0;
};

}  // namespace standin
