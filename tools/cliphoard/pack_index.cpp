#include "pack_index.h"

#include <algorithm>
#include <cstring>

namespace cliphoard {

bool clipFitsInPack(uint64_t offset, uint64_t size) {
    return offset <= MaxPackEnd && size <= MaxPackEnd - offset;
}

PackIndex::PackIndex(const std::string& formatTag, uint32_t entryCount) {
    header_.entryCount = entryCount;
    std::memcpy(header_.formatTag, formatTag.data(),
                std::min(formatTag.size(), sizeof(header_.formatTag)));
    entries_.reserve(entryCount);
}

bool PackIndex::write(std::ostream& pack) const {
    // The entries go in before the count: should writing fail part-way, the count still
    // reads 0 and the plug-in refuses the pack.
    pack.seekp(sizeof(header_));
    pack.write(reinterpret_cast<const char*>(entries_.data()),
               static_cast<std::streamsize>(entries_.size() * sizeof(entries_[0])));
    pack.flush();
    if (!pack) return false;
    pack.seekp(0);
    pack.write(reinterpret_cast<const char*>(&header_), sizeof(header_));
    pack.flush();
    return static_cast<bool>(pack);
}

}  // namespace cliphoard
