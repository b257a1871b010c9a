// A clip held in memory behind the stream decoder's callbacks, for the walks before the decoder
// and for the decoder itself. Reads count the bytes they take; an unseekable clip refuses every
// seek, as a pipe does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <tremor/ivorbisfile.h>

namespace testing_media {

struct MemoryClip {
    std::string bytes;
    bool seekable = true;
    long at = 0;
    size_t bytesRead = 0;
};

inline size_t readMemoryClip(void* buffer, size_t size, size_t count, void* source) {
    auto* clip = static_cast<MemoryClip*>(source);
    const size_t wanted = size * count;
    const size_t left = clip->bytes.size() - size_t(clip->at);
    const size_t taken = wanted < left ? wanted : left;
    std::memcpy(buffer, clip->bytes.data() + clip->at, taken);
    clip->at += long(taken);
    clip->bytesRead += taken;
    return taken / size;
}

// Within the clip only.
inline int seekMemoryClip(void* source, ogg_int64_t offset, int whence) {
    auto* clip = static_cast<MemoryClip*>(source);
    const auto end = int64_t(clip->bytes.size());
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? clip->at : end;
    if (!clip->seekable || base + offset < 0 || base + offset > end) return -1;
    clip->at = long(base + offset);
    return 0;
}

inline long tellMemoryClip(void* source) { return static_cast<MemoryClip*>(source)->at; }

inline const ov_callbacks MemoryClipCallbacks = {readMemoryClip, seekMemoryClip, nullptr, tellMemoryClip};

}  // namespace testing_media
