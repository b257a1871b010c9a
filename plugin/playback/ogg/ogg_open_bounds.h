// What an "ogg" clip's headers may take when readThread opens it: its stack, and a share of the
// module's heap.
#pragma once

#include "playback/ogg/vorbis_header_walk.h"
#include "playback/playback_engine.h"

namespace parlando {

// The heap's share for the headers: 256 KiB less the decoder's other blocks for the largest
// streams the first page lets through (stereo, blocks of 4096 frames: 190784 bytes at its peak,
// measured on 32-bit MIPS, less what that clip's headers hold then: 58232 of set-up books, 13376
// of floor, residue, mapping and mode records, 5616 of the modes' tables; 113560 remain) less
// 8 KiB for the allocator's fragments: 140392, so 137 KiB. The encoder's headers need 123 KiB
// at most (mono, 32000 to 48000 Hz, qualities 9 and 10).
inline constexpr HeaderBounds OggOpenBounds = {uint32_t(ReadThreadStackBytes), 137 * 1024};

}  // namespace parlando
