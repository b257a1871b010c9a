// The header area of a pack (count, format tag, index), built in memory while the clips
// are copied and written last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voice_pack_format.h"

namespace cliphoard {

// Every clip must end at or below this byte of its pack: offsets and sizes are 32-bit.
inline constexpr uint64_t MaxPackEnd = 0xFFFFFFFFu;

bool clipFitsInPack(uint64_t offset, uint64_t size);

class PackIndex {
public:
    PackIndex(const std::string& formatTag, uint32_t entryCount);

    void add(const parlando::VoicePackEntry& entry) { entries_.push_back(entry); }

    // Writes the whole header area at the start of the pack file.
    bool write(int pack) const;

private:
    parlando::VoicePackHeader header_{};
    std::vector<parlando::VoicePackEntry> entries_;
};

}  // namespace cliphoard
