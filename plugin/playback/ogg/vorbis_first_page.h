// The first Ogg page of an "ogg" clip, checked before the stream decoder is given the clip and
// read once into a record for the checks after it. The decoder's allocations are unchecked and
// its heap is small, so only streams whose buffers are known to fit get that far: mono or
// stereo, blocks of at most 4096 samples.
#pragma once

#include <cstdint>

namespace parlando {

// The page header with one segment, and the 30-byte identification packet that it holds alone.
inline constexpr uint32_t VorbisFirstPageBytes = 27 + 1 + 30;

// The stream as its first page declares it.
struct VorbisFirstPage {
    uint32_t serial;
    uint32_t sequence;
    uint32_t channels;
    uint32_t halfBlocks[2];  // lines of a short and of a long block
};

// True when the `count` bytes at `page` are that page, intact (its checksum matches, so the
// decoder will not skip it and take a later one); `first` is filled then.
bool readVorbisFirstPage(const uint8_t* page, uint32_t count, VorbisFirstPage* first);
// True when the stream is within those bounds.
bool isPlayableVorbisStream(const VorbisFirstPage& first);

}  // namespace parlando
