#include "playback/ogg/vorbis_heap_tally.h"

namespace parlando {
namespace {

// The handheld's heap: an 8-byte header, 8-byte steps, 16 bytes at least.
uint64_t chunk(uint64_t bytes) {
    const uint64_t size = (bytes + 8 + 7) & ~uint64_t(7);
    return size < 16 ? 16 : size;
}

// The decoder's records on the handheld: an unpacked book (nine 4-byte fields) and a set-up
// book (thirteen), the latter in one array for all books.
constexpr uint64_t UnpackedBookBytes = 36;
constexpr uint64_t BuiltBookBytes = 52;

// The framing library starts with room for 16 KiB of packet data and 1024 lacing values (held
// whatever the headers), grows that by what a page needs plus a step, never shrinks it, and
// holds the old and the new buffer while it moves; its page buffer holds a page, the read before
// it and a step of 4096 bytes. Reads are 1024 bytes.
constexpr uint64_t FirstPacketRoom = 16384;
constexpr uint64_t FirstLacingRoom = 1024;
constexpr uint64_t PacketStep = 1024;
constexpr uint64_t LacingStep = 32;
constexpr uint64_t PageBufferExtra = 1024 + 1024 + 4096;

// Records unpacked from the setup header (32-bit ints and longs): floor kinds 0 and 1, a residue,
// a mapping, a mode; and the looks made from them per mode.
constexpr uint64_t RecordBytes[] = {88, 1096, 2328, 3216, 16};
constexpr uint64_t Floor0LookBytes = 24;
constexpr uint64_t Floor1LookBytes = 780;
constexpr uint64_t ResidueLookBytes = 40;
constexpr uint64_t MappingLookBytes = 32;
// The block store hands out 8-byte steps; a block's store may be moved to a larger one while
// both are held, and each growth links the old one in a small record.
constexpr uint64_t BlockStep = 8;
constexpr uint64_t BlockLinkBytes = 16;

uint64_t grownBuffer(uint64_t held, uint64_t step) { return 2 * chunk(2 * held + step); }

uint64_t framingNeed(const HeaderPageTally& pages) {
    uint64_t need = 2 * chunk(uint64_t(pages.largestPage) + PageBufferExtra);
    if (pages.bodyBytes >= FirstPacketRoom) need += grownBuffer(pages.bodyBytes, PacketStep);
    // A lacing value is an int and a 64-bit granule position, in two lists.
    if (pages.segments >= FirstLacingRoom) need += 3 * grownBuffer(4 * uint64_t(pages.segments), 4 * LacingStep);
    return need;
}

// The first-stage lookup table: 2^5 to 2^8 words by the number of used entries.
uint64_t lookupTableBytes(uint32_t usedEntries) {
    uint32_t bits = 0;
    while (bits < 32 && (usedEntries >> bits) != 0) ++bits;
    const uint32_t tableBits = bits < 9 ? 5 : bits > 12 ? 8 : bits - 4;
    return 4u << tableBits;
}

}  // namespace

void addCodebookLengths(HeapTally* tally, uint32_t entries) {
    tally->codebooks += 1;
    tally->bookLists += chunk(UnpackedBookBytes) + chunk(4 * uint64_t(entries));
}

void addCodebookValues(HeapTally* tally, uint32_t valueCount) { tally->bookLists += chunk(4 * uint64_t(valueCount)); }

void addBuiltCodebook(HeapTally* tally, const CodebookShape& book) {
    const uint64_t used = book.usedEntries;
    const uint64_t values = book.hasValues ? used * book.dimensions : 0;
    uint64_t built = 0;
    uint64_t passing = 0;  // the codewords before they are sorted, the value exponents
    if (used != 0) {
        built = 2 * chunk(4 * used) + chunk(used) + chunk(lookupTableBytes(book.usedEntries));
        if (book.hasValues) built += chunk(4 * values);
        passing = chunk(4 * used);
        if (book.hasValues && chunk(4 * values) > passing) passing = chunk(4 * values);
    }
    tally->builtBooks += built;
    const uint64_t held = tally->builtBooks + passing;
    const uint64_t setUp = held > tally->builtLists ? held - tally->builtLists : 0;
    if (setUp > tally->peakBookSetUp) tally->peakBookSetUp = setUp;
    tally->builtLists = tally->bookLists;
}

void addSetupRecord(HeapTally* tally, SetupRecord record) {
    tally->setupRecords += chunk(RecordBytes[static_cast<int>(record)]);
}

void addMappingLook(HeapTally* tally, uint32_t submaps) {
    // The floor and residue looks, and the routines of each, one list of each per submap.
    tally->modeLooks += chunk(MappingLookBytes) + 4 * chunk(4 * uint64_t(submaps));
}

void addModeTable(HeapTally* tally, uint32_t modes) { tally->modeLooks += chunk(4 * uint64_t(modes)); }

void addFloor0Look(HeapTally* tally, uint32_t halfBlock, uint32_t barkBands) {
    tally->modeLooks += chunk(Floor0LookBytes) + chunk(4 * (uint64_t(halfBlock) + 1)) + chunk(4 * uint64_t(barkBands));
}

void addFloor1Look(HeapTally* tally) { tally->modeLooks += chunk(Floor1LookBytes); }

void addResidueLook(HeapTally* tally, const ResidueShape& residue) {
    uint64_t bytes = chunk(ResidueLookBytes) + chunk(4 * uint64_t(residue.partitions));
    for (uint32_t i = 0; i < residue.partitions; ++i)
        if (residue.stages[i] != 0) bytes += chunk(4 * uint64_t(residue.stages[i]));
    // The decode map: a list of each partition value's digits.
    bytes += chunk(4 * uint64_t(residue.partitionValues)) +
             uint64_t(residue.partitionValues) * chunk(4 * uint64_t(residue.dimensions));
    tally->modeLooks += bytes;
}

void noteBlockScratch(HeapTally* tally, uint32_t channels, uint32_t halfLongBlock, uint32_t floorValues,
                      const ResidueShape* residues, uint32_t residueCount) {
    // Each channel's floor values; then, per channel, a word per partition of the residue with
    // the smallest partitions (the interleaved kind takes one list as long as all channels').
    uint64_t partitionWords = 0;
    for (uint32_t i = 0; i < residueCount; ++i) {
        const uint64_t words = halfLongBlock / residues[i].grouping + 1;
        if (words > partitionWords) partitionWords = words;
    }
    const uint64_t perChannel = (4 * uint64_t(floorValues) + BlockStep) + (4 * partitionWords + BlockStep);
    const uint64_t block = channels * (perChannel + 2 * BlockLinkBytes);
    const uint64_t held = 2 * chunk(block);
    if (held > tally->blockScratch) tally->blockScratch = held;
}

void addCommentString(HeapTally* tally, uint32_t length) { tally->comment += chunk(uint64_t(length) + 1); }

void addCommentLists(HeapTally* tally, uint32_t count) { tally->comment += 2 * chunk(4 * (uint64_t(count) + 1)); }

uint64_t heapNeed(const HeapTally& tally, const HeaderPageTally& pages) {
    // The unpacked books go while they are set up; the mode tables come after.
    const uint64_t settingUp = tally.bookLists + tally.peakBookSetUp;
    const uint64_t playing = tally.builtBooks + tally.modeLooks + tally.blockScratch;
    const uint64_t kept =
        chunk(BuiltBookBytes * tally.codebooks) + tally.setupRecords + tally.comment + framingNeed(pages);
    return kept + (settingUp > playing ? settingUp : playing);
}

}  // namespace parlando
