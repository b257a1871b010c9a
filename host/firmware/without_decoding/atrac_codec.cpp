// The ATRAC library's codec for a build that only opens clips and decodes none (the release's
// clipcheck, linked statically, where FFmpeg cannot be): every codec frame is taken and gives
// silence. So such a build checks an ATRAC clip's container and the library's reading of its
// header, never whether its frames decode.
#include "firmware/atrac_codec.h"

#include <cstddef>

namespace standin {

AtracCodecDecoder::~AtracCodecDecoder() = default;

bool AtracCodecDecoder::open(const AtracTrack& track) {
    frameBytes_ = track.frameBytes;
    frameSamples_ = track.frameSamples;
    return true;
}

bool AtracCodecDecoder::decodeFrame(const uint8_t*, std::vector<int16_t>& stereo) {
    stereo.assign(std::size_t(frameSamples_) * 2, 0);
    return true;
}

}  // namespace standin
