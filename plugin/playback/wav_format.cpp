#include "playback/wav_format.h"

#include <cstring>

#include "core/little_endian.h"

namespace parlando {
namespace {

constexpr uint32_t FmtSizeAt = 16;

}  // namespace

bool startsRiffWaveFmt(const uint8_t* header) {
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0 &&
           std::memcmp(header + 12, "fmt ", 4) == 0;
}

uint32_t wavFmtBytes(const uint8_t* header) { return readU32(header + FmtSizeAt); }

WavFormat readWavFormat(const uint8_t* header) {
    const uint8_t* fields = header + WavFmtFieldsAt;
    return {readU16(fields), readU16(fields + 2), readU32(fields + 4), readU32(fields + 8), readU16(fields + 12)};
}

void setClipFormat(ClipDecoder* record, const WavFormat& format) {
    record->formatTag = format.formatTag;
    record->channels = format.channels;
    record->sampleRate = format.sampleRate;
    record->byteRate = format.byteRate;
    record->blockAlign = format.blockAlign;
}

}  // namespace parlando
