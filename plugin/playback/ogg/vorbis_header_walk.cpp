/*
 * Passes once through the comment packet and then the setup packet, adding up the heap the decoder
 * would take for them, and stops at the first thing out of bounds. All steps share one HeaderWalk,
 * whose byte and bit reads draw on the same pages. The size of a comment string or a codebook is
 * tallied and checked before the data it announces is walked, so a huge declared size ends the
 * walk early. The books' shapes are kept for the setup records that follow them.
 */
#include "playback/ogg/vorbis_header_walk.h"

#include "core/little_endian.h"
#include "playback/ogg/vorbis_codeword_tree.h"
#include "playback/ogg/vorbis_header_bits.h"
#include "playback/ogg/vorbis_heap_tally.h"
#include "playback/ogg/vorbis_lattice_values.h"
#include "playback/ogg/vorbis_setup_backends.h"
#include "sys/clip_refusal.h"

namespace parlando {
namespace {

constexpr uint8_t CommentHeader[7] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint8_t SetupHeader[7] = {0x05, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint32_t CodebookSync = 0x564342;

// The walk's state, static: it runs on readThread.
struct HeaderWalk {
    HeaderPages pages;
    HeaderBits bits;
    HeapTally tally;
    uint32_t bookNumber;      // of the book being walked
    CodewordTree codewords;   // of that book
    uint32_t maxUsedEntries;  // of a codebook
    uint64_t heapShare;
    uint32_t bookCount;
    CodebookShape books[256];
};

bool nextBytes(HeaderWalk* walk, const uint8_t* expected, uint32_t count) {
    uint8_t byte;
    for (uint32_t i = 0; i < count; ++i)
        if (!nextPacketByte(&walk->pages, &byte) || byte != expected[i]) return false;
    return true;
}

bool nextWord(HeaderWalk* walk, uint32_t* word) {
    uint8_t bytes[4];
    for (uint8_t& byte : bytes)
        if (!nextPacketByte(&walk->pages, &byte)) return false;
    *word = readU32(bytes);
    return true;
}

bool skipBytes(HeaderWalk* walk, uint32_t count) {
    uint8_t byte;
    for (uint32_t i = 0; i < count; ++i)
        if (!nextPacketByte(&walk->pages, &byte)) return false;
    return true;
}

bool read(HeaderWalk* walk, uint32_t count, uint32_t* value) { return readHeaderBits(&walk->bits, count, value); }
bool skip(HeaderWalk* walk, uint64_t count) { return skipHeaderBits(&walk->bits, count); }

bool withinHeap(const HeaderWalk* walk) {
    // The page tally counts too, so the need can rise with the pages read even when no record was
    // added. A need beyond 32 bits is reported as UINT32_MAX, not wrapped.
    const uint64_t need = heapNeed(walk->tally, walk->pages.tally);
    return need <= walk->heapShare ||
           sys::refused(sys::ClipRefusal::HeaderHeapTooLarge, need > UINT32_MAX ? UINT32_MAX : uint32_t(need));
}

bool tooManyUsedEntries(const CodebookShape& book) {
    return sys::refused(sys::ClipRefusal::CodebookTooLarge, book.entries);
}

bool codewordsNotBuilt(const HeaderWalk* walk) {
    return sys::refused(sys::ClipRefusal::CodewordsNotBuilt, walk->bookNumber);
}

// The next used entry's codeword, of `length` bits, in the book being walked.
bool claim(HeaderWalk* walk, uint32_t length) {
    return claimCodeword(&walk->codewords, length) || codewordsNotBuilt(walk);
}

// Vendor string, then a count of strings each with its length.
bool walkComment(HeaderWalk* walk) {
    uint32_t length = 0;
    uint32_t count = 0;
    if (!nextBytes(walk, CommentHeader, sizeof CommentHeader) || !nextWord(walk, &length)) return false;
    addCommentString(&walk->tally, length);
    if (!withinHeap(walk) || !skipBytes(walk, length) || !nextWord(walk, &count)) return false;
    addCommentLists(&walk->tally, count);
    for (uint32_t i = 0; i < count; ++i) {
        // The first pass also checks the lists sized by the count: 100000 strings would add 2 *
        // 400016 bytes and end the walk here against a share of 137 KiB.
        if (!withinHeap(walk) || !nextWord(walk, &length)) return false;
        addCommentString(&walk->tally, length);
        if (!withinHeap(walk) || !skipBytes(walk, length)) return false;
    }
    return skipRestOfPacket(&walk->pages);
}

// A length per entry, 5 bits each, or with a flag bit before each when entries may be unused.
bool walkListedLengths(HeaderWalk* walk, CodebookShape* book) {
    uint32_t sparse = 0;
    uint32_t bit = 1;
    uint32_t length = 0;
    if (!read(walk, 1, &sparse)) return false;
    for (uint32_t i = 0; i < book->entries; ++i) {
        if (sparse && !read(walk, 1, &bit)) return false;
        // Without the sparse flag, bit stays 1 and every entry is used. An unused entry has no
        // length field and takes no codeword.
        if (bit == 0) continue;
        if (++book->usedEntries > walk->maxUsedEntries) return tooManyUsedEntries(*book);
        // The field holds the length less one, so 0 to 31 stand for 1 to 32 bits.
        if (!read(walk, 5, &length) || !claim(walk, length + 1)) return false;
    }
    return true;
}

// Runs of entries of one length after another, each run at most as long as that length allows
// codewords (the decoder refuses the same).
bool walkOrderedLengths(HeaderWalk* walk, const CodebookShape& book) {
    uint32_t length = 0;
    if (book.entries > walk->maxUsedEntries) return tooManyUsedEntries(book);
    if (!read(walk, 5, &length)) return false;
    for (uint32_t i = 0, run = 0; i < book.entries; i += run) {
        // Raised even after an empty run, so runs of 0 cannot loop without end: past 32 the book
        // is refused.
        ++length;
        if (length > 32 || !read(walk, bitWidth(book.entries - i), &run) || run > book.entries - i) return false;
        // The two shifts add up to length, as a single shift by 32 would be undefined. At length 3
        // a run of 8 passes (7 >> 3 = 0) and one of 9 fails (8 >> 3 = 1).
        if (run > 0 && ((run - 1) >> (length >> 1) >> ((length + 1) >> 1)) > 0) return false;
        for (uint32_t k = 0; k < run; ++k)
            if (!claim(walk, length)) return false;
    }
    return true;
}

bool walkValues(HeaderWalk* walk, CodebookShape* book) {
    uint32_t lookup = 0;
    uint32_t bitsPerValue = 0;
    if (!read(walk, 4, &lookup)) return false;
    if (lookup == 0) return true;
    if (lookup > 2 || !skip(walk, 64) || !read(walk, 4, &bitsPerValue) || !skip(walk, 1)) return false;
    book->hasValues = true;
    // Stays below 2^24, as walkCodebook holds the two bit widths to 24 together. Lookup 1 needs
    // only the values along one dimension of a grid: 625 entries of 4 dimensions take 5, as 5^4 =
    // 625.
    book->valueCount = book->entries * book->dimensions;
    if (lookup == 1 && !findLatticeValues(book->entries, book->dimensions, &book->valueCount))
        return sys::refused(sys::ClipRefusal::LatticeOverflow, walk->bookNumber);
    addCodebookValues(&walk->tally, book->valueCount);
    return withinHeap(walk) && skip(walk, uint64_t(book->valueCount) * (bitsPerValue + 1));
}

// A book of no dimensions would have the decoder divide by zero or loop without end; so would
// one whose codewords it cannot build.
bool walkCodebook(HeaderWalk* walk, CodebookShape* shape) {
    uint32_t sync = 0;
    uint32_t ordered = 0;
    CodebookShape book{};
    if (!read(walk, 24, &sync) || sync != CodebookSync || !read(walk, 16, &book.dimensions) ||
        !read(walk, 24, &book.entries) || book.dimensions == 0 ||
        bitWidth(book.dimensions) + bitWidth(book.entries) > 24)
        return false;
    addCodebookLengths(&walk->tally, book.entries);
    if (!withinHeap(walk) || !read(walk, 1, &ordered)) return false;
    if (ordered) book.usedEntries = book.entries;
    beginCodewordTree(&walk->codewords);
    if (!(ordered ? walkOrderedLengths(walk, book) : walkListedLengths(walk, &book))) return false;
    if (!isCodewordTreeAccepted(walk->codewords)) return codewordsNotBuilt(walk);
    if (!walkValues(walk, &book)) return false;
    // Comes after the values, as the built size depends on usedEntries and hasValues, and once per
    // book in stream order, as the peak is taken against the lists of the books before.
    addBuiltCodebook(&walk->tally, book);
    *shape = book;
    return withinHeap(walk);
}

// The codebooks lead the setup header; the floors, residues, mappings and modes use them.
bool walkSetup(HeaderWalk* walk, const VorbisFirstPage& first) {
    // No byte is fetched until the first field is read, so the seven header bytes can still be
    // taken straight from the pages.
    walk->bits = beginHeaderBits(&walk->pages);
    if (!nextBytes(walk, SetupHeader, sizeof SetupHeader) || !read(walk, 8, &walk->bookCount))
        return false;
    // The field holds the count less one: 0 to 255 give 1 to 256 books, which just fills the
    // array.
    walk->bookCount += 1;
    for (walk->bookNumber = 0; walk->bookNumber < walk->bookCount; ++walk->bookNumber)
        if (!walkCodebook(walk, &walk->books[walk->bookNumber])) return false;
    return walkSetupBackends(&walk->bits, first, walk->books, walk->bookCount, &walk->tally) &&
           skipRestOfPacket(&walk->pages) && withinHeap(walk);
}

}  // namespace

bool areVorbisHeadersBounded(ClipRead read, void* source, const VorbisFirstPage& first, const HeaderBounds& bounds) {
    // One state serves all calls and is cleared at each start, so two walks must not overlap.
    static HeaderWalk state;
    HeaderWalk* walk = &state;
    *walk = HeaderWalk{};
    // The stack size must be at least 1920 bytes (1024 + 896), as the subtraction inside is
    // unsigned.
    walk->maxUsedEntries = maxCodebookUsedEntries(bounds.stackBytes);
    walk->heapShare = bounds.heapShare;
    beginHeaderPages(&walk->pages, read, source, first.serial, first.sequence, MaxHeaderPageBytes);
    return walkComment(walk) && walkSetup(walk, first) && finishHeaderPages(&walk->pages) && withinHeap(walk);
}

}  // namespace parlando
