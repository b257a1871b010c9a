/*
 * Reads the packets on the pages after a stream's first page, byte by byte, within a byte limit
 * and with page order and checksums verified. beginHeaderPages must come first; nextPacketByte
 * then opens pages through nextPage and draws bytes through takeBodyByte. A page's checksum is
 * compared only when the next page is opened, so finishHeaderPages has to settle the last one. The
 * state is one static record, so only one stream can be read at a time, and a failure lasts until
 * the next beginHeaderPages.
 */
#include "playback/ogg_header_pages.h"

#include <cstring>

#include "playback/little_endian.h"
#include "playback/ogg_page.h"

namespace parlando {
namespace {

constexpr uint8_t FullSegment = 255;  // a packet goes on past a segment of this size
constexpr uint32_t ChunkBytes = 1024;

// Static, not on readThread's stack.
struct HeaderPages {
    ClipRead read;
    void* source;
    uint32_t serial;
    uint32_t nextSequence;
    uint32_t byteLimit;
    bool failed;
    bool pageOpen;
    uint8_t header[OggPageHeaderBytes + 255];  // the current page's header and lacing values
    uint32_t segmentCount;
    uint32_t nextSegment;
    // Tells the zeroed start state from a real segment of size 0, which would end a packet.
    bool segmentStarted;
    uint8_t segmentSize;  // of the current segment
    uint32_t segmentLeft;
    bool endTold;         // the current packet's end has been reported
    uint32_t bodyLeft;    // of the current page, not yet in the chunk
    uint8_t chunk[ChunkBytes];
    uint32_t chunkFill;
    uint32_t chunkAt;
    uint32_t checksum;  // of the current page so far
    HeaderPageTally tally;
};

HeaderPages pages;

bool fail() {
    pages.failed = true;
    return false;
}

bool readExactly(uint8_t* into, uint32_t count) {
    // The tally never exceeds the limit, so the subtraction cannot wrap, whereas adding count to
    // the tally could.
    if (count > pages.byteLimit - pages.tally.bytes) return fail();
    pages.tally.bytes += count;
    return pages.read(into, 1, count, pages.source) == count || fail();
}

bool currentPageIntact() { return pages.pageOpen && pages.checksum == readU32(pages.header + OggChecksumAt); }

// The continuation flag must agree with the lacing: it is set exactly when the previous page ended
// on a 255-byte segment.
bool pageHeaderFits(const uint8_t* header, bool packetOpen) {
    const bool continues = (header[5] & OggContinuesPacket) != 0;
    return std::memcmp(header, "OggS", 4) == 0 && header[4] == 0 && (header[5] & OggBeginsStream) == 0 &&
           continues == packetOpen && readU32(header + OggSerialAt) == pages.serial &&
           readU32(header + OggSequenceAt) == pages.nextSequence;
}

// Moves on to the next page; the one before must have been intact.
bool nextPage() {
    // The checksum is complete only once the whole body has passed through takeBodyByte.
    if (pages.pageOpen && !currentPageIntact()) return fail();
    uint8_t* header = pages.header;
    const bool packetOpen = pages.segmentStarted && pages.segmentSize == FullSegment;
    if (!readExactly(header, OggPageHeaderBytes) || !pageHeaderFits(header, packetOpen)) return fail();
    pages.segmentCount = header[OggSegmentCountAt];
    if (!readExactly(header + OggPageHeaderBytes, pages.segmentCount)) return false;
    uint32_t body = 0;
    // At most 255 segments of 255 bytes, so a body never exceeds 65025 bytes.
    for (uint32_t i = 0; i < pages.segmentCount; ++i) body += header[OggPageHeaderBytes + i];
    const uint32_t pageBytes = OggPageHeaderBytes + pages.segmentCount + body;
    // Covers only the header and lacing values; takeBodyByte adds the body chunk by chunk.
    pages.checksum = oggChecksumFromStart(header, OggPageHeaderBytes + pages.segmentCount);
    pages.pageOpen = true;
    pages.nextSequence += 1;
    pages.nextSegment = 0;
    pages.bodyLeft = body;
    pages.chunkFill = pages.chunkAt = 0;
    pages.tally.bodyBytes += body;
    pages.tally.segments += pages.segmentCount;
    if (pageBytes > pages.tally.largestPage) pages.tally.largestPage = pageBytes;
    return true;
}

bool takeBodyByte(uint8_t* byte) {
    if (pages.chunkAt == pages.chunkFill) {
        const uint32_t count = pages.bodyLeft < ChunkBytes ? pages.bodyLeft : ChunkBytes;
        if (!readExactly(pages.chunk, count)) return false;
        pages.checksum = continueOggChecksum(pages.checksum, pages.chunk, count);
        pages.bodyLeft -= count;
        pages.chunkFill = count;
        pages.chunkAt = 0;
    }
    *byte = pages.chunk[pages.chunkAt++];
    return true;
}

}  // namespace

// The source must stand just behind the first page, whose bytes count neither towards the limit
// nor in the tally.
void beginHeaderPages(ClipRead read, void* source, const uint8_t* firstPage, uint32_t byteLimit) {
    std::memset(&pages, 0, sizeof pages);
    pages.read = read;
    pages.source = source;
    pages.serial = readU32(firstPage + OggSerialAt);
    pages.nextSequence = readU32(firstPage + OggSequenceAt) + 1;
    pages.byteLimit = byteLimit;
}

// False means either the packet's end or a failure; skipRestOfPacket tells which. A 300-byte
// packet is laced as 255 and 45: the full segment leads on to the next, and after the 45 bytes one
// call returns false. The call after that starts the next packet. A 510-byte packet needs a
// closing segment of size 0.
bool nextPacketByte(uint8_t* byte) {
    while (!pages.failed && pages.segmentLeft == 0) {
        if (pages.segmentStarted && pages.segmentSize < FullSegment && !pages.endTold) {
            pages.endTold = true;
            return false;
        }
        if (pages.nextSegment == pages.segmentCount && !nextPage()) return false;
        pages.segmentSize = pages.header[OggPageHeaderBytes + pages.nextSegment++];
        pages.segmentLeft = pages.segmentSize;
        pages.segmentStarted = true;
        pages.endTold = false;
    }
    if (pages.failed || !takeBodyByte(byte)) return false;
    pages.segmentLeft -= 1;
    return true;
}

bool skipRestOfPacket() {
    // Once the end has been reported, another nextPacketByte call would start on the next packet
    // and skip that as well.
    if (pages.endTold && pages.segmentLeft == 0) return !pages.failed;
    uint8_t byte;
    while (nextPacketByte(&byte)) {
    }
    return !pages.failed;
}

// Takes the rest of the page without regard to segments, because the checksum needs every body
// byte. Returns false if no page was opened.
bool finishHeaderPages() {
    uint8_t byte;
    while (!pages.failed && (pages.chunkAt < pages.chunkFill || pages.bodyLeft != 0)) takeBodyByte(&byte);
    return !pages.failed && currentPageIntact();
}

// Refers to the live record: further reads change it and beginHeaderPages zeroes it.
const HeaderPageTally& headerPageTally() { return pages.tally; }

}  // namespace parlando
