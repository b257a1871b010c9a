// The comment and setup headers of an "ogg" clip, walked before the stream decoder is given the
// clip. The decoder sets up each codebook with an array on the calling thread's stack of 8 bytes
// per used entry (a pointer and an int on the handheld), and its heap blocks grow with the
// books' entries, dimensions and values and with the comment; none of that is checked, and a
// failed allocation is written through. So only clips whose books fit readThread's stack and
// whose headers fit a share of the module's heap get that far.
#pragma once

#include <cstdint>

#include "playback/ogg_header_pages.h"
#include "playback/playback_engine.h"

namespace parlando {

// What readThread's stack must keep free: the firmware's words at its top and the frames no
// desktop measure sees (the same margin the stack test holds it to).
inline constexpr uint32_t StackMarginBytes = 1024;
// readThread's deepest use besides the codebook array, measured on 32-bit MIPS as the depth less
// 8 bytes per used entry of the largest book: 832 bytes for books with values (the encoder's, of
// 441 and 625 entries, its largest), 728 for a book of 1808 entries without; 64 bytes more for
// frames that shift between builds. So (16384 - 1024 - 896) / 8 = 1808 used entries at most.
inline constexpr uint32_t DepthBesideCodebookArray = 896;
inline constexpr uint32_t CodebookArrayBytesPerEntry = 8;
inline constexpr uint32_t MaxCodebookUsedEntries =
    (uint32_t(ReadThreadStackBytes) - StackMarginBytes - DepthBesideCodebookArray) / CodebookArrayBytesPerEntry;

// The heap's share for the headers: 256 KiB less the decoder's other blocks for the largest
// streams the first page lets through (stereo, blocks of 4096 frames: 190784 bytes at its peak,
// measured on 32-bit MIPS, less what that clip's headers hold then: 58232 of set-up books, 13376
// of floor, residue, mapping and mode records, 5616 of the modes' tables; 113560 remain) less
// 8 KiB for the allocator's fragments: 140392, so 137 KiB. The encoder's headers need 123 KiB
// at most (mono, 32000 to 48000 Hz, qualities 9 and 10).
inline constexpr uint64_t HeaderHeapShare = 137 * 1024;
// No walk reads more than this (the encoder's headers take under 5 KiB).
inline constexpr uint32_t MaxHeaderPageBytes = 128 * 1024;

// 1 when the pages after the first one, read from the clip's current position through `read`,
// hold a comment and a setup header within those bounds, intact as the decoder will take them.
bool areVorbisHeadersBounded(ClipRead read, void* source, const uint8_t* firstPage);

}  // namespace parlando
