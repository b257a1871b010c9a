/*
 * Walks the pages behind a stream's first one and hands out their packet bytes singly, holding one
 * page header and one chunk at a time. After beginHeaderPages, nextPacketByte follows the lacing
 * values and turns to the next page once they are used up. Bytes reach the caller before their
 * page's checksum is complete, so what was parsed from them counts only once finishHeaderPages
 * returns true. A failure sticks in the shared record until beginHeaderPages runs again.
 */
#include "playback/ogg/ogg_header_pages.h"

#include <cstring>

#include "sys/clip_refusal.h"

namespace parlando {
namespace {

constexpr uint8_t FullSegment = 255;  // a packet goes on past a segment of this size

bool fail(HeaderPages* pages, sys::ClipRefusal reason = sys::ClipRefusal::HeaderPagesBroken) {
    pages->failed = true;
    return sys::refused(reason);
}

bool readExactly(HeaderPages* pages, uint8_t* into, uint32_t count) {
    // The tally grows only after this check, so it never exceeds byteLimit and the subtraction
    // cannot wrap.
    if (count > pages->byteLimit - pages->tally.bytes) return fail(pages, sys::ClipRefusal::HeaderPagesTooLong);
    pages->tally.bytes += count;
    return pages->read(into, 1, count, pages->source) == count || fail(pages);
}

bool currentPageIntact(const HeaderPages* pages) {
    return pages->pageOpen && pages->checksum == pages->fields.checksum;
}

bool pageHeaderFits(const HeaderPages* pages, const OggPageHeader& header, bool packetOpen) {
    const bool continues = (header.flags & OggContinuesPacket) != 0;
    return header.version == 0 && (header.flags & OggBeginsStream) == 0 && continues == packetOpen &&
           header.serial == pages->serial && header.sequence == pages->nextSequence;
}

// Moves on to the next page; the one before must have been intact.
bool nextPage(HeaderPages* pages) {
    if (pages->pageOpen && !currentPageIntact(pages)) return fail(pages);
    uint8_t* header = pages->header;
    uint8_t* lacing = header + OggPageHeaderBytes;
    OggPageHeader& fields = pages->fields;
    // A last segment of 255 leaves its packet open across the page break. Before the first page
    // nothing has started, so that page must not claim to continue a packet.
    const bool packetOpen = pages->segmentStarted && pages->segmentSize == FullSegment;
    if (!readExactly(pages, header, OggPageHeaderBytes) || !parseOggPageHeader(header, &fields) ||
        !pageHeaderFits(pages, fields, packetOpen))
        return fail(pages);
    if (!readExactly(pages, lacing, fields.segmentCount)) return false;
    const uint32_t body = oggBodyBytes(lacing, fields.segmentCount);
    const uint32_t pageBytes = OggPageHeaderBytes + fields.segmentCount + body;
    pages->checksum = oggChecksumFromStart(header, OggPageHeaderBytes + fields.segmentCount);
    pages->pageOpen = true;
    pages->nextSequence += 1;
    pages->nextSegment = 0;
    pages->bodyLeft = body;
    pages->chunkFill = pages->chunkAt = 0;
    pages->tally.bodyBytes += body;
    pages->tally.segments += fields.segmentCount;
    if (pageBytes > pages->tally.largestPage) pages->tally.largestPage = pageBytes;
    return true;
}

bool takeBodyByte(HeaderPages* pages, uint8_t* byte) {
    if (pages->chunkAt == pages->chunkFill) {
        // Stops at the page's end, where the next header begins: a body of 1500 bytes comes as
        // 1024 and then 476.
        const uint32_t count = pages->bodyLeft < HeaderPageChunkBytes ? pages->bodyLeft : HeaderPageChunkBytes;
        if (!readExactly(pages, pages->chunk, count)) return false;
        pages->checksum = continueOggChecksum(pages->checksum, pages->chunk, count);
        pages->bodyLeft -= count;
        pages->chunkFill = count;
        pages->chunkAt = 0;
    }
    *byte = pages->chunk[pages->chunkAt++];
    return true;
}

}  // namespace

void beginHeaderPages(HeaderPages* pages, ClipRead read, void* source, uint32_t serial, uint32_t firstSequence,
                      uint32_t byteLimit) {
    // The zeroed nextSegment equals the zeroed segmentCount, which makes the first nextPacketByte
    // load a page.
    std::memset(pages, 0, sizeof *pages);
    pages->read = read;
    pages->source = source;
    pages->serial = serial;
    pages->nextSequence = firstSequence + 1;
    pages->byteLimit = byteLimit;
}

bool nextPacketByte(HeaderPages* pages, uint8_t* byte) {
    while (!pages->failed && pages->segmentLeft == 0) {
        // A packet of 255 bytes has the lacing values 255 and 0; the empty segment brings the loop
        // round to here, which reports the end once.
        if (pages->segmentStarted && pages->segmentSize < FullSegment && !pages->endTold) {
            pages->endTold = true;
            return false;
        }
        if (pages->nextSegment == pages->fields.segmentCount && !nextPage(pages)) return false;
        pages->segmentSize = pages->header[OggPageHeaderBytes + pages->nextSegment++];
        pages->segmentLeft = pages->segmentSize;
        pages->segmentStarted = true;
        pages->endTold = false;
    }
    if (pages->failed || !takeBodyByte(pages, byte)) return false;
    pages->segmentLeft -= 1;
    return true;
}

bool skipRestOfPacket(HeaderPages* pages) {
    // With the end already reported, reading on would swallow the whole next packet.
    if (pages->endTold && pages->segmentLeft == 0) return !pages->failed;
    uint8_t byte;
    while (nextPacketByte(pages, &byte)) {
    }
    return !pages->failed;
}

// Drains the body to complete the checksum but leaves segmentLeft as it was, so no packet bytes
// may be asked for afterwards. False too when no page was opened.
bool finishHeaderPages(HeaderPages* pages) {
    uint8_t byte;
    while (!pages->failed && (pages->chunkAt < pages->chunkFill || pages->bodyLeft != 0)) takeBodyByte(pages, &byte);
    return !pages->failed && currentPageIntact(pages);
}

}  // namespace parlando
