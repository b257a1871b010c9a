#include "playback/vorbis_header_bounds.h"

#include "playback/vorbis_header_heap.h"

namespace parlando {
namespace {

constexpr uint8_t CommentHeader[7] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint8_t SetupHeader[7] = {0x05, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint32_t CodebookSync = 0x564342;

// The walk's state, static: it runs on readThread.
struct Walk {
    uint8_t byte;       // the packet byte whose bits are being read
    uint32_t bitsLeft;  // in it
    HeaderHeap heap;
};

Walk walk;

bool nextBytes(const uint8_t* expected, uint32_t count) {
    uint8_t byte;
    for (uint32_t i = 0; i < count; ++i)
        if (!nextPacketByte(&byte) || byte != expected[i]) return false;
    return true;
}

bool nextWord(uint32_t* word) {
    uint8_t bytes[4];
    for (uint8_t& byte : bytes)
        if (!nextPacketByte(&byte)) return false;
    *word = bytes[0] | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool skipBytes(uint32_t count) {
    uint8_t byte;
    for (uint32_t i = 0; i < count; ++i)
        if (!nextPacketByte(&byte)) return false;
    return true;
}

// Vorbis packs fields from each byte's lowest bit up; a field of up to 32 bits.
bool readBits(uint32_t count, uint32_t* value) {
    uint32_t got = 0;
    *value = 0;
    while (got < count) {
        if (walk.bitsLeft == 0) {
            if (!nextPacketByte(&walk.byte)) return false;
            walk.bitsLeft = 8;
        }
        const uint32_t take = count - got < walk.bitsLeft ? count - got : walk.bitsLeft;
        const uint32_t bits = (uint32_t(walk.byte) >> (8 - walk.bitsLeft)) & ((1u << take) - 1);
        *value |= bits << got;
        got += take;
        walk.bitsLeft -= take;
    }
    return true;
}

bool skipBits(uint64_t count) {
    uint32_t value;
    for (; count >= 32; count -= 32)
        if (!readBits(32, &value)) return false;
    return readBits(uint32_t(count), &value);
}

uint32_t bitWidth(uint32_t value) {
    uint32_t width = 0;
    while (value >> width != 0) ++width;
    return width;
}

bool withinHeap() { return headerHeapNeed(walk.heap, headerPageTally()) <= HeaderHeapShare; }

// Vendor string, then a count of strings each with its length.
bool walkComment() {
    uint32_t length = 0;
    uint32_t count = 0;
    if (!nextBytes(CommentHeader, sizeof CommentHeader) || !nextWord(&length)) return false;
    addCommentString(&walk.heap, length);
    if (!withinHeap() || !skipBytes(length) || !nextWord(&count)) return false;
    addCommentLists(&walk.heap, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!withinHeap() || !nextWord(&length)) return false;
        addCommentString(&walk.heap, length);
        if (!withinHeap() || !skipBytes(length)) return false;
    }
    return skipRestOfPacket();
}

// A length per entry, 5 bits each, or with a flag bit before each when entries may be unused.
bool walkListedLengths(CodebookShape* book) {
    uint32_t sparse = 0;
    uint32_t bit = 1;
    if (!readBits(1, &sparse)) return false;
    for (uint32_t i = 0; i < book->entries; ++i) {
        if (sparse && !readBits(1, &bit)) return false;
        if (bit == 0) continue;
        if (++book->usedEntries > MaxCodebookUsedEntries || !skipBits(5)) return false;
    }
    return true;
}

// Runs of entries of one length after another, each run at most as long as that length allows
// codewords (the decoder refuses the same).
bool walkOrderedLengths(const CodebookShape& book) {
    uint32_t length = 0;
    if (book.entries > MaxCodebookUsedEntries || !readBits(5, &length)) return false;
    for (uint32_t i = 0, run = 0; i < book.entries; i += run) {
        ++length;
        if (length > 32 || !readBits(bitWidth(book.entries - i), &run) || run > book.entries - i) return false;
        if (run > 0 && ((run - 1) >> (length >> 1) >> ((length + 1) >> 1)) > 0) return false;
    }
    return true;
}

// The largest count whose power of the dimensions does not pass the entries.
uint32_t latticeValues(uint32_t entries, uint32_t dimensions) {
    if (dimensions <= 1) return dimensions == 0 ? 0 : entries;
    uint32_t values = 0;
    for (;;) {
        uint64_t power = 1;
        for (uint32_t i = 0; i < dimensions && power <= entries; ++i) power *= values + 1;
        if (power > entries) return values;
        ++values;
    }
}

bool walkValues(CodebookShape* book) {
    uint32_t lookup = 0;
    uint32_t bitsPerValue = 0;
    if (!readBits(4, &lookup)) return false;
    if (lookup == 0) return true;
    if (lookup > 2 || !skipBits(64) || !readBits(4, &bitsPerValue) || !skipBits(1)) return false;
    book->hasValues = true;
    book->valueCount = lookup == 1 ? latticeValues(book->entries, book->dimensions) : book->entries * book->dimensions;
    addCodebookValues(&walk.heap, book->valueCount);
    return withinHeap() && skipBits(uint64_t(book->valueCount) * (bitsPerValue + 1));
}

bool walkCodebook() {
    uint32_t sync = 0;
    uint32_t ordered = 0;
    CodebookShape book{};
    if (!readBits(24, &sync) || sync != CodebookSync || !readBits(16, &book.dimensions) ||
        !readBits(24, &book.entries) || bitWidth(book.dimensions) + bitWidth(book.entries) > 24)
        return false;
    addCodebookLengths(&walk.heap, book.entries);
    if (!withinHeap() || !readBits(1, &ordered)) return false;
    if (ordered) book.usedEntries = book.entries;
    if (!(ordered ? walkOrderedLengths(book) : walkListedLengths(&book)) || !walkValues(&book)) return false;
    addBuiltCodebook(&walk.heap, book);
    return withinHeap();
}

// The codebooks lead the setup header; what follows them is only read past.
bool walkSetup() {
    uint32_t books = 0;
    if (!nextBytes(SetupHeader, sizeof SetupHeader) || !readBits(8, &books)) return false;
    for (uint32_t i = 0; i <= books; ++i)
        if (!walkCodebook()) return false;
    return skipRestOfPacket() && withinHeap();
}

}  // namespace

bool areVorbisHeadersBounded(ClipRead read, void* source, const uint8_t* firstPage) {
    walk = Walk{};
    beginHeaderPages(read, source, firstPage, MaxHeaderPageBytes);
    return walkComment() && walkSetup() && finishHeaderPages() && withinHeap();
}

}  // namespace parlando
