// The voice pack reader on arbitrary pack bytes: the index never reaches past its block or past the
// whole entries in the file, a lookup finds exactly what a linear search of a sorted index finds,
// and closing leaves no file and no block behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "firmware/stand_in.h"
#include "memory_stick.h"
#include "playback/voice_pack.h"

namespace {

using parlando::VoicePackEntry;
using parlando::VoicePackReader;

// Returns the first match in index order. Since checkLookup compares pointers, duplicates matter:
// for ids 5, 7, 7 a lookup of 7 must give the entry at position 1.
const VoicePackEntry* linearFind(const VoicePackReader& reader, uint32_t id) {
    for (uint32_t i = 0; i < reader.loadedEntryCount; ++i) {
        if (reader.index[i].voiceId == id) return &reader.index[i];
    }
    return nullptr;
}

// Equal neighbours count as sorted, and so does an index of no entries or one.
bool sorted(const VoicePackReader& reader) {
    for (uint32_t i = 1; i < reader.loadedEntryCount; ++i) {
        if (reader.index[i - 1].voiceId > reader.index[i].voiceId) return false;
    }
    return true;
}

void checkLookup(const VoicePackReader& reader, uint32_t id) {
    const VoicePackEntry* found = parlando::findVoiceEntry(&reader, id);
    if (found != nullptr) {
        fuzzing::check(found >= reader.index && found < reader.index + reader.loadedEntryCount,
                       "a lookup outside the loaded entries");
        fuzzing::check(found->voiceId == id, "a lookup found another id");
    }
    // In an unsorted index a miss is accepted, and only the range and id checks above apply.
    if (sorted(reader)) fuzzing::check(found == linearFind(reader, id), "a sorted index misses an id");
}

void checkIndex(const VoicePackReader& reader, size_t fileSize) {
    // Entries start after 8 bytes, and a shorter file counts as none, which also keeps the
    // subtraction from wrapping. A partial entry at the end is rounded away.
    const size_t wholeEntries = fileSize < 8 ? 0 : (fileSize - 8) / sizeof(VoicePackEntry);
    fuzzing::check(reader.loadedEntryCount <= std::min<size_t>(wholeEntries, parlando::MaxVoicePackEntries),
                   "more entries loaded than the file holds");
    const std::vector<standin::MemoryBlock> blocks = standin::memoryBlocks();
    fuzzing::check(blocks.size() == 1 && blocks[0].name == "VoicePack", "no single index block");
    const uint32_t indexAddress = standin::guestAddressOf(reader.index);
    // The index starts 4 bytes into its block, so those 4 bytes count towards the space needed.
    // The product is taken in 64 bits so that it cannot wrap before the comparison.
    fuzzing::check(indexAddress == blocks[0].address + 4 &&
                       uint64_t(reader.loadedEntryCount) * sizeof(VoicePackEntry) + 4 <= blocks[0].size,
                   "the index lies outside its block");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::freshStick();
    fuzzing::putFile("PSP/parlando/zero/voice.pak", data, size);
    VoicePackReader reader{};
    if (parlando::openVoicePack(&reader, "ms0:/PSP/parlando/zero/voice.pak")) {
        checkIndex(reader, size);
        // Each lookup may walk the whole index twice, once for the order and once for the linear
        // search, so the cap of 64 bounds the work for a large pack.
        for (uint32_t i = 0; i < reader.loadedEntryCount && i < 64; ++i) checkLookup(reader, reader.index[i].voiceId);
        uint32_t tail = 0;
        if (size >= 4) std::memcpy(&tail, data + size - 4, 4);
        // The file's last four bytes give an id that varies with the input, tried with both
        // neighbours. Unsigned arithmetic wraps: a tail of 0 makes tail - 1 equal 0xFFFFFFFF.
        // Inputs under four bytes leave the tail at 0.
        for (const uint32_t id : {0u, 1u, 0xFFFFFFFFu, tail, tail + 1, tail - 1}) checkLookup(reader, id);
    } else {
        // A refused pack must leave the reader as empty as it began, so that lookups and closing
        // still work on it.
        fuzzing::check(reader.loadedEntryCount == 0 && reader.file == 0, "a failed open holds something");
        fuzzing::check(parlando::findVoiceEntry(&reader, 1) == nullptr, "a lookup without a pack found something");
    }
    parlando::closeVoicePack(&reader);
    // Closing twice must be harmless, after a failed open as well; the leak checks follow both
    // calls.
    parlando::closeVoicePack(&reader);
    fuzzing::check(standin::openFileCount() == 0, "a file stays open");
    fuzzing::check(standin::memoryBlocks().empty(), "a memory block stays allocated");
    return 0;
}
