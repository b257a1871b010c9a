#include "pack_index.h"

#include <algorithm>
#include <cstring>

#include "file_io.h"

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

bool PackIndex::write(int pack) const {
    // The entries go in before the count: should writing fail part-way, the count still
    // reads 0 and the plug-in refuses the pack.
    return file_io::seekTo(pack, sizeof(header_)) &&
           file_io::writeAll(pack, entries_.data(), entries_.size() * sizeof(entries_[0])) &&
           file_io::seekTo(pack, 0) && file_io::writeAll(pack, &header_, sizeof(header_));
}

}  // namespace cliphoard
