// The first Ogg page of an "ogg" clip, checked before the stream decoder is given the clip.
// The decoder's allocations are unchecked and its heap is small, so only streams whose buffers
// are known to fit get that far: mono or stereo, blocks of at most 4096 samples.
#pragma once

#include <cstdint>

namespace parlando {

// The page header with one segment, and the 30-byte identification packet that it holds alone.
inline constexpr uint32_t VorbisFirstPageBytes = 27 + 1 + 30;

// 1 when the `count` bytes at `page` are that page, intact (its checksum matches, so the
// decoder will not skip it and take a later one), and declare a stream within those bounds.
bool isPlayableVorbisFirstPage(const uint8_t* page, uint32_t count);

}  // namespace parlando
