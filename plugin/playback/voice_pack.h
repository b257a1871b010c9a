// The voice pack reader: the index in a "VoicePack" memory block, the file kept open.
#pragma once

#include <cstdint>

#include "core/file_io.h"
#include "playback/voice_pack_format.h"

namespace parlando {

struct VoicePackReader {
    uint32_t loadedEntryCount;
    char formatTag[4];
    FileHandle file;
    VoicePackEntry* index;  // the block id sits in the word in front of it
};

extern VoicePackReader voicePack;

bool openVoicePack(VoicePackReader* reader, const char* path);
const VoicePackEntry* findVoiceEntry(const VoicePackReader* reader, uint32_t voiceId);
bool closeVoicePack(VoicePackReader* reader);

// Pack mode: at least one index entry is loaded.
inline bool packMode(const VoicePackReader& reader) { return reader.loadedEntryCount != 0; }

}  // namespace parlando
