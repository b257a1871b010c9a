// The packets of an Ogg stream's header pages after its first one, byte by byte, read through
// the clip's own read call in small pieces: a packet may span many pages and is never held whole.
// Only pages that the stream decoder takes for the very same bytes pass: each one right after
// the one before, of the first page's stream, numbered in turn, continuing a packet exactly when
// one is open, and intact (the decoder skips a page whose checksum fails and would read what
// follows it instead).
#pragma once

#include <cstddef>
#include <cstdint>

namespace parlando {

// The stream decoder's read callback: whole elements read, 0 at the end.
using ClipRead = size_t (*)(void* buffer, size_t elementSize, size_t elementCount, void* source);

struct HeaderPageTally {
    uint32_t bytes;        // read from the clip, page headers included
    uint32_t bodyBytes;    // packet bytes of the pages read
    uint32_t segments;     // lacing values of the pages read
    uint32_t largestPage;  // in bytes
};

// Starts on the page that follows `firstPage` (its 27-byte header at least), at the clip's
// current position. Reading stops, as a failure, where it would take more than `byteLimit` bytes.
void beginHeaderPages(ClipRead read, void* source, const uint8_t* firstPage, uint32_t byteLimit);
// False when the current packet has ended (the call after that starts the next packet) or the
// pages failed.
bool nextPacketByte(uint8_t* byte);
// Reads on to the current packet's end; false when the pages failed.
bool skipRestOfPacket();
// Reads to the end of the current page; true when every page read passed.
bool finishHeaderPages();
const HeaderPageTally& headerPageTally();

}  // namespace parlando
