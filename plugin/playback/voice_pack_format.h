// On-disk layout of a voice pack, shared by the plug-in's reader and the desktop builder.
// All integers are little-endian 32-bit words; both ends run on little-endian CPUs and
// read and write them as native words.
#pragma once

#include <cstdint>

namespace parlando {

inline constexpr uint32_t MaxVoicePackEntries = 50000;

struct VoicePackHeader {
    uint32_t entryCount;  // 1 to MaxVoicePackEntries
    char formatTag[4];    // "at3", "ogg" or "wav" and a zero byte
};

struct VoicePackEntry {
    uint32_t voiceId;  // never 0; entries ascend by id
    uint32_t offset;   // of the clip's first byte, from the start of the pack
    uint32_t size;     // clip length in bytes
};

static_assert(sizeof(VoicePackHeader) == 8);
static_assert(sizeof(VoicePackEntry) == 12);

// Clips lie back to back right behind the index.
constexpr uint32_t voicePackClipStart(uint32_t entryCount) {
    return uint32_t(sizeof(VoicePackHeader)) + uint32_t(sizeof(VoicePackEntry)) * entryCount;
}

}  // namespace parlando
