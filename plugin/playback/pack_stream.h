// A clip inside the voice pack seen as a seekable file of its own, starting at 0 and exactly
// the clip's size long. Reads and seeks never leave the clip.
#pragma once

#include <cstdint>

#include "core/file_io.h"

namespace parlando {

struct PackStream {
    FileHandle file;    // the pack's; never closed here
    uint32_t offset;    // of the clip's first byte in the pack
    uint32_t size;      // of the clip in bytes
    uint32_t position;  // inside the clip
};

// Whole elements read; 0 at the clip's end. After a short read the pack file is put back
// at the stream's position, so file and stream agree.
uint32_t packRead(void* buffer, uint32_t elementSize, uint32_t elementCount, PackStream* stream);
// 0, or -1 for a target outside the clip (its end is allowed) or a failed seek; on -1 nothing moves.
int packSeek(PackStream* stream, int64_t offset, int whence);
inline int64_t packTell(const PackStream* stream) { return stream->position; }

}  // namespace parlando
