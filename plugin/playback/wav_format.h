// The start of a RIFF WAVE clip, as the WAV and ATRAC decoders both read it: "RIFF", the RIFF
// size, "WAVE", then the "fmt " chunk's header and its first fields.
#pragma once

#include <cstdint>

#include "playback/clip_decoder.h"

namespace parlando {

inline constexpr uint32_t RiffSizeAt = 4;
inline constexpr uint32_t WavFmtFieldsAt = 20;  // the "fmt " chunk's body

struct WavFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
};

// True when the header starts with "RIFF", a size, "WAVE" and "fmt ".
bool startsRiffWaveFmt(const uint8_t* header);
// The "fmt " chunk's body size.
uint32_t wavFmtBytes(const uint8_t* header);
// The "fmt " chunk's fields; the header holds them whole.
WavFormat readWavFormat(const uint8_t* header);
void setClipFormat(ClipDecoder* record, const WavFormat& format);

}  // namespace parlando
