/*
 * Loads a voice pack's index into one memory block and finds clips in it by id, leaving the file
 * open after a successful load. Opening reads the count, the tag and the index in file order;
 * lookups then use memory alone. The loaded count is zeroed before an open and on close, so a
 * failed or closed reader finds nothing.
 */
#include "playback/voice_pack.h"

#include "sys/firmware.h"

namespace parlando {

VoicePackReader voicePack;

namespace {

constexpr const char* IndexBlockName = "VoicePack";

// The block id is kept in the word in front of the index, so the index alone can free it.
bool allocateIndex(VoicePackReader* reader, uint32_t entryCount) {
    const SceUID block = sceKernelAllocPartitionMemory(sys::UserPartition, IndexBlockName, sys::AllocLowest,
                                                       SceSize(sizeof(SceUID) + sizeof(VoicePackEntry) * entryCount), nullptr);
    if (block < 0) return false;
    auto* head = static_cast<SceUID*>(sceKernelGetBlockHeadAddr(block));
    *head = block;
    reader->index = reinterpret_cast<VoicePackEntry*>(head + 1);
    return true;
}

bool fail(VoicePackReader* reader) {
    fileClose(reader->file);
    reader->file = 0;
    return false;
}

}  // namespace

bool openVoicePack(VoicePackReader* reader, const char* path) {
    if (reader == nullptr) return false;
    reader->loadedEntryCount = 0;
    reader->file = fileOpen(path, sys::IoReadOnly);
    if (reader->file == 0) return false;
    uint32_t entryCount = 0;
    if (fileRead(&entryCount, sizeof entryCount, 1, reader->file) != 1) return fail(reader);
    // A count of 0 wraps to 4294967295 here, so one comparison refuses it along with everything
    // above 50000.
    if (entryCount - 1 >= MaxVoicePackEntries) return fail(reader);
    if (fileRead(reader->formatTag, sizeof reader->formatTag, 1, reader->file) != 1) return fail(reader);
    if (!allocateIndex(reader, entryCount)) return fail(reader);
    // A short read does not fail the open: the count becomes the entries that arrived, and lookups
    // stay within those.
    reader->loadedEntryCount = fileRead(reader->index, sizeof(VoicePackEntry), entryCount, reader->file);
    return true;
}

const VoicePackEntry* findVoiceEntry(const VoicePackReader* reader, uint32_t voiceId) {
    if (reader == nullptr || reader->loadedEntryCount == 0) return nullptr;
    const VoicePackEntry* first = reader->index;
    const VoicePackEntry* const end = first + reader->loadedEntryCount;
    uint32_t length = reader->loadedEntryCount;
    // Everything before first has a smaller id. Of 5 entries with the middle one too small, 3 are
    // dropped and 2 remain.
    while (length > 0) {
        const uint32_t half = length / 2;
        const VoicePackEntry* middle = first + half;
        if (middle->voiceId < voiceId) {
            first = middle + 1;
            length -= half + 1;
        } else {
            length = half;
        }
    }
    return first != end && first->voiceId == voiceId ? first : nullptr;
}

bool closeVoicePack(VoicePackReader* reader) {
    if (reader == nullptr) return false;
    if (reader->file != 0) {
        fileClose(reader->file);
        reader->file = 0;
    }
    if (reader->index != nullptr) {
        // The id must be read before the free, since it lies inside the block being freed.
        sceKernelFreePartitionMemory(reinterpret_cast<const SceUID*>(reader->index)[-1]);
        reader->index = nullptr;
    }
    reader->loadedEntryCount = 0;
    return true;
}

}  // namespace parlando
