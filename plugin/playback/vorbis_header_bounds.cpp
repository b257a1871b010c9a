#include "playback/vorbis_header_bounds.h"

#include "playback/vorbis_header_bits.h"
#include "playback/vorbis_header_heap.h"
#include "playback/vorbis_setup_backends.h"

namespace parlando {
namespace {

constexpr uint8_t CommentHeader[7] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint8_t SetupHeader[7] = {0x05, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint32_t CodebookSync = 0x564342;

constexpr uint32_t IdentificationAt = 27 + 1;  // in the first page
constexpr uint32_t ChannelsAt = IdentificationAt + 11;
constexpr uint32_t BlockExponentsAt = IdentificationAt + 28;

// The walk's state, static: it runs on readThread.
struct Walk {
    HeaderHeap heap;
    uint32_t bookCount;
    CodebookShape books[256];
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
    if (!readHeaderBits(1, &sparse)) return false;
    for (uint32_t i = 0; i < book->entries; ++i) {
        if (sparse && !readHeaderBits(1, &bit)) return false;
        if (bit == 0) continue;
        if (++book->usedEntries > MaxCodebookUsedEntries || !skipHeaderBits(5)) return false;
    }
    return true;
}

// Runs of entries of one length after another, each run at most as long as that length allows
// codewords (the decoder refuses the same).
bool walkOrderedLengths(const CodebookShape& book) {
    uint32_t length = 0;
    if (book.entries > MaxCodebookUsedEntries || !readHeaderBits(5, &length)) return false;
    for (uint32_t i = 0, run = 0; i < book.entries; i += run) {
        ++length;
        if (length > 32 || !readHeaderBits(bitWidth(book.entries - i), &run) || run > book.entries - i) return false;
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
    if (!readHeaderBits(4, &lookup)) return false;
    if (lookup == 0) return true;
    if (lookup > 2 || !skipHeaderBits(64) || !readHeaderBits(4, &bitsPerValue) || !skipHeaderBits(1)) return false;
    book->hasValues = true;
    book->valueCount = lookup == 1 ? latticeValues(book->entries, book->dimensions) : book->entries * book->dimensions;
    addCodebookValues(&walk.heap, book->valueCount);
    return withinHeap() && skipHeaderBits(uint64_t(book->valueCount) * (bitsPerValue + 1));
}

// A book of no dimensions would have the decoder divide by zero or loop without end.
bool walkCodebook(CodebookShape* shape) {
    uint32_t sync = 0;
    uint32_t ordered = 0;
    CodebookShape book{};
    if (!readHeaderBits(24, &sync) || sync != CodebookSync || !readHeaderBits(16, &book.dimensions) ||
        !readHeaderBits(24, &book.entries) || book.dimensions == 0 ||
        bitWidth(book.dimensions) + bitWidth(book.entries) > 24)
        return false;
    addCodebookLengths(&walk.heap, book.entries);
    if (!withinHeap() || !readHeaderBits(1, &ordered)) return false;
    if (ordered) book.usedEntries = book.entries;
    if (!(ordered ? walkOrderedLengths(book) : walkListedLengths(&book)) || !walkValues(&book)) return false;
    addBuiltCodebook(&walk.heap, book);
    *shape = book;
    return withinHeap();
}

StreamShape streamOf(const uint8_t* firstPage) {
    const uint8_t exponents = firstPage[BlockExponentsAt];
    return {firstPage[ChannelsAt], {(1u << (exponents & 0x0f)) / 2, (1u << (exponents >> 4)) / 2}};
}

// The codebooks lead the setup header; the floors, residues, mappings and modes use them.
bool walkSetup(const uint8_t* firstPage) {
    beginHeaderBits();
    if (!nextBytes(SetupHeader, sizeof SetupHeader) || !readHeaderBits(8, &walk.bookCount)) return false;
    walk.bookCount += 1;
    for (uint32_t i = 0; i < walk.bookCount; ++i)
        if (!walkCodebook(&walk.books[i])) return false;
    return walkSetupBackends(streamOf(firstPage), walk.books, walk.bookCount, &walk.heap) && skipRestOfPacket() &&
           withinHeap();
}

}  // namespace

bool areVorbisHeadersBounded(ClipRead read, void* source, const uint8_t* firstPage) {
    walk = Walk{};
    beginHeaderPages(read, source, firstPage, MaxHeaderPageBytes);
    return walkComment() && walkSetup(firstPage) && finishHeaderPages() && withinHeap();
}

}  // namespace parlando
