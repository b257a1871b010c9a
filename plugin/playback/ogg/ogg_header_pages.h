// The packets of an Ogg stream's header pages after its first one, byte by byte, read through
// the clip's own read call in small pieces: a packet may span many pages and is never held whole.
// Only pages that the stream decoder takes for the very same bytes pass: each one right after
// the one before, of the first page's stream, numbered in turn, continuing a packet exactly when
// one is open, and intact (the decoder skips a page whose checksum fails and would read what
// follows it instead).
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/ogg/ogg_page.h"

namespace parlando {

// The stream decoder's read callback: whole elements read, 0 at the end.
using ClipRead = size_t (*)(void* buffer, size_t elementSize, size_t elementCount, void* source);

struct HeaderPageTally {
    uint32_t bytes;        // read from the clip, page headers included
    uint32_t bodyBytes;    // packet bytes of the pages read
    uint32_t segments;     // lacing values of the pages read
    uint32_t largestPage;  // in bytes
};

inline constexpr uint32_t HeaderPageChunkBytes = 1024;

// Where the reading stands; its owner keeps it in static storage, off readThread's stack.
struct HeaderPages {
    ClipRead read;
    void* source;
    uint32_t serial;
    uint32_t nextSequence;
    uint32_t byteLimit;
    bool failed;
    bool pageOpen;
    uint8_t header[OggPageHeaderBytes + OggMaxSegments];  // the current page's header and lacing values
    OggPageHeader fields;                                  // of the current page
    uint32_t nextSegment;
    bool segmentStarted;
    uint8_t segmentSize;  // of the current segment
    uint32_t segmentLeft;
    bool endTold;       // the current packet's end has been reported
    uint32_t bodyLeft;  // of the current page, not yet in the chunk
    uint8_t chunk[HeaderPageChunkBytes];
    uint32_t chunkFill;
    uint32_t chunkAt;
    uint32_t checksum;  // of the current page so far
    HeaderPageTally tally;
};

// Sets `pages` to start on the page after the first one, of stream `serial` numbered
// `firstSequence`, at the clip's current position. Reading stops, as a failure, where it would
// take more than `byteLimit` bytes.
void beginHeaderPages(HeaderPages* pages, ClipRead read, void* source, uint32_t serial, uint32_t firstSequence,
                      uint32_t byteLimit);
// False when the current packet has ended (the call after that starts the next packet) or the
// pages failed.
bool nextPacketByte(HeaderPages* pages, uint8_t* byte);
// Reads on to the current packet's end; false when the pages failed.
bool skipRestOfPacket(HeaderPages* pages);
// Reads to the end of the current page; true when every page read passed.
bool finishHeaderPages(HeaderPages* pages);

}  // namespace parlando
