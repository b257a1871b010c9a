// The walk of an "ogg" clip's comment and setup headers, made before the stream decoder is given
// the clip. The decoder sets up each codebook with an array on the calling thread's stack of 8
// bytes per used entry (a pointer and an int on the handheld), and its heap blocks grow with the
// books' entries, dimensions and values and with the comment; none of that is checked, and a
// failed allocation is written through. So only clips whose books fit the opening thread's stack
// and whose headers fit a share of the module's heap get that far.
#pragma once

#include <cstdint>

#include "playback/ogg/ogg_header_pages.h"
#include "playback/ogg/vorbis_first_page.h"

namespace parlando {

// What the opening thread's stack must keep free: the firmware's words at its top and the frames
// no desktop measure sees (the same margin the stack test holds it to).
inline constexpr uint32_t StackMarginBytes = 1024;
// The opening thread's deepest use besides the codebook array, measured on 32-bit MIPS as the
// depth less 8 bytes per used entry of the largest book: 832 bytes for books with values (the
// encoder's, of 441 and 625 entries, its largest), 728 for a book of 1808 entries without; 64
// bytes more for frames that shift between builds. So a stack of 16384 bytes takes
// (16384 - 1024 - 896) / 8 = 1808 used entries at most.
inline constexpr uint32_t DepthBesideCodebookArray = 896;
inline constexpr uint32_t CodebookArrayBytesPerEntry = 8;
// No walk reads more than this (the encoder's headers take under 5 KiB).
inline constexpr uint32_t MaxHeaderPageBytes = 128 * 1024;

struct HeaderBounds {
    uint32_t stackBytes;  // of the thread that opens the stream
    uint64_t heapShare;   // of the module's heap, for these headers
};

constexpr uint32_t maxCodebookUsedEntries(uint32_t stackBytes) {
    return (stackBytes - StackMarginBytes - DepthBesideCodebookArray) / CodebookArrayBytesPerEntry;
}

// True when the pages after `first`, read from the clip's current position through `read`, hold
// a comment and a setup header within `bounds`, intact as the decoder will take them.
bool areVorbisHeadersBounded(ClipRead read, void* source, const VorbisFirstPage& first, const HeaderBounds& bounds);

}  // namespace parlando
