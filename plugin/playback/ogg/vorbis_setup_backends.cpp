/*
 * Walks the bits that follow the codebooks, section by section in stored order, and gives up with
 * false at the first failed read or refused value. Each section leaves its count and shapes in one
 * shared SetupWalk, because later sections name earlier ones by index: mappings check floor and
 * residue numbers, modes check mapping numbers. Records and looks go into the heap tally on the
 * way, so after a false result the tally holds only part of the header. The scratch of a block is
 * noted last, once the floors and residues are all known.
 */
#include "playback/ogg/vorbis_setup_backends.h"

#include "sys/clip_refusal.h"

namespace parlando {
namespace {

constexpr uint32_t MaxPosts = 63;  // a floor's points besides its two ends

struct FloorShape {
    bool lineSpectral;  // the first kind
    uint32_t rate;
    uint32_t barkBands;
    // The order plus one for the first kind; the number of posts, both ends included, for the
    // second.
    uint32_t values;  // what a block's decode keeps of it per channel
};

// Floor and residue numbers by submap. A 4-bit count stored less one gives at most 16 submaps,
// which fills both arrays exactly.
struct MappingShape {
    uint32_t submaps;
    uint8_t floors[16];
    uint8_t residues[16];
};

// Static: the walk runs on readThread.
struct SetupWalk {
    // The pointers are set anew by each walkSetupBackends call. The arrays keep what an earlier
    // walk left past the current counts, so an element is valid only below its count.
    HeaderBits* bits;
    const VorbisFirstPage* stream;
    const CodebookShape* books;
    uint32_t bookCount;
    HeapTally* tally;
    uint32_t times;
    uint32_t floorCount;
    // The counts of floors, residues and mappings are each stored less one in 6 bits, so they
    // reach 64 at most and fit these arrays without a further check.
    FloorShape floors[64];
    uint32_t residueCount;
    ResidueShape residues[64];
    uint32_t mappingCount;
    MappingShape mappings[64];
    uint32_t posts[MaxPosts + 2];
};

bool read(SetupWalk* walk, uint32_t count, uint32_t* value) { return readHeaderBits(walk->bits, count, value); }

// A count stored less one in `bits` bits.
bool readCount(SetupWalk* walk, uint32_t bits, uint32_t* count) {
    // With the widths used here a count is never 0: 6 bits holding 0 to 63 give 1 to 64.
    if (!read(walk, bits, count)) return false;
    *count += 1;
    return true;
}

bool readBook(SetupWalk* walk, uint32_t* book) { return read(walk, 8, book) && *book < walk->bookCount; }

// The slots carry nothing but a zero, yet their count is kept: each submap of a mapping names a
// slot, and walkMapping checks that number against it.
bool walkTimes(SetupWalk* walk) {
    uint32_t kind = 0;
    if (!readCount(walk, 6, &walk->times)) return false;
    for (uint32_t i = 0; i < walk->times; ++i)
        if (!read(walk, 16, &kind) || kind != 0) return false;
    return true;
}

// Line spectral pairs: its books must list values.
bool walkFloor0(SetupWalk* walk, FloorShape* floor) {
    uint32_t order = 0, ampBits = 0, ampDecibels = 0, bookCount = 0, book = 0;
    // A rate of 1 passes here. It is refused only in addModeLooks, when a mode really uses the
    // floor.
    if (!read(walk, 8, &order) || !read(walk, 16, &floor->rate) || !read(walk, 16, &floor->barkBands) ||
        !read(walk, 6, &ampBits) || !read(walk, 8, &ampDecibels) || !readCount(walk, 4, &bookCount) || order < 1 ||
        floor->rate < 1 || floor->barkBands < 1)
        return false;
    for (uint32_t i = 0; i < bookCount; ++i)
        if (!readBook(walk, &book) || !walk->books[book].hasValues) return false;
    floor->lineSpectral = true;
    floor->values = order + 1;
    addSetupRecord(walk->tally, SetupRecord::Floor0);
    return true;
}

// Compares each pair, at most 2080 for 65 posts. The two ends take part, so a point at 0 is
// refused as a duplicate of the first post.
bool postsDistinct(SetupWalk* walk, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j)
            if (walk->posts[i] == walk->posts[j]) return false;
    return true;
}

// Points on a line, in partitions of classes; each class with its books and dimension.
bool walkFloor1(SetupWalk* walk, FloorShape* floor) {
    uint32_t partitions = 0, classes = 0, partitionClass[31], dimensions[16], subclassBits = 0, book = 0;
    if (!read(walk, 5, &partitions)) return false;
    for (uint32_t i = 0; i < partitions; ++i) {
        if (!read(walk, 4, &partitionClass[i])) return false;
        // The highest class number decides how many class descriptions follow, whether or not the
        // numbers between are used: partitions of classes 0, 3 and 3 make four descriptions to
        // read.
        if (partitionClass[i] + 1 > classes) classes = partitionClass[i] + 1;
    }
    for (uint32_t i = 0; i < classes; ++i) {
        if (!readCount(walk, 3, &dimensions[i]) || !read(walk, 2, &subclassBits)) return false;
        // A class without subclass bits has no master book in the stream, so reading one anyway
        // would shift everything after it.
        if (subclassBits != 0 && !readBook(walk, &book)) return false;
        // One to eight subclass books, stored plus one with 0 for none. That is why bookCount
        // itself passes: of 20 books, 20 names book 19.
        for (uint32_t k = 0; k < (1u << subclassBits); ++k)
            if (!read(walk, 8, &book) || book > walk->bookCount) return false;
    }
    uint32_t multiplier = 0, rangeBits = 0, count = 2;
    if (!read(walk, 2, &multiplier) || !read(walk, 4, &rangeBits)) return false;
    walk->posts[0] = 0;
    // The upper end lies just past what a point can reach: with 7 range bits it is 128 and the
    // points run from 0 to 127.
    walk->posts[1] = 1u << rangeBits;
    // The count is tested before the read stores anything, so a 64th point is refused without
    // touching the array's end.
    for (uint32_t i = 0; i < partitions; ++i)
        for (uint32_t k = 0; k < dimensions[partitionClass[i]]; ++k)
            if (count == MaxPosts + 2 || !read(walk, rangeBits, &walk->posts[count++])) return false;
    floor->values = count;
    addSetupRecord(walk->tally, SetupRecord::Floor1);
    return postsDistinct(walk, count);
}

bool walkFloors(SetupWalk* walk) {
    uint32_t kind = 0;
    if (!readCount(walk, 6, &walk->floorCount)) return false;
    for (uint32_t i = 0; i < walk->floorCount; ++i) {
        // Needed because the walk is static: walkFloor1 never writes lineSpectral, so a floor of
        // the second kind could otherwise inherit true from an earlier clip.
        walk->floors[i] = FloorShape{};
        FloorShape* floor = &walk->floors[i];
        if (!read(walk, 16, &kind) || kind > 1 || !(kind == 0 ? walkFloor0(walk, floor) : walkFloor1(walk, floor)))
            return false;
    }
    return true;
}

// The phrase book's words each hold its dimensions' worth of partition numbers; no more
// combinations than it has entries.
bool partitionValues(ResidueShape* residue, const CodebookShape& phraseBook) {
    // Ten partitions and two dimensions make 100 combinations: a phrase book of 128 entries
    // passes, one of 64 does not. Checking after each factor keeps the product from wrapping, as
    // it is at most a 32-bit count times 64.
    uint64_t values = 1;
    for (uint32_t i = 0; i < phraseBook.dimensions; ++i) {
        values *= residue->partitions;
        if (values > phraseBook.entries) return false;
    }
    residue->partitionValues = uint32_t(values);
    residue->dimensions = phraseBook.dimensions;
    return true;
}

bool walkResidue(SetupWalk* walk, ResidueShape* residue) {
    uint32_t begin = 0, end = 0, phraseBook = 0, cascade = 0, flag = 0, high = 0, book = 0, stageBooks = 0;
    if (!read(walk, 24, &begin) || !read(walk, 24, &end) || !readCount(walk, 24, &residue->grouping) ||
        !readCount(walk, 6, &residue->partitions) || !read(walk, 8, &phraseBook))
        return false;
    for (uint32_t i = 0; i < residue->partitions; ++i) {
        if (!read(walk, 3, &cascade) || !read(walk, 1, &flag) || (flag && !read(walk, 5, &high))) return false;
        // The high bits are read only when the flag is set, and `high` still holds an earlier
        // partition's value otherwise, so the flag must decide here too.
        cascade |= flag ? high << 3 : 0;
        // Each set bit is a stage with a book. Low bits 5 and high bits 1 make 13, binary 1101:
        // four stages up to the highest one used, but only three books, which the loop below
        // counts by clearing the lowest set bit each time.
        residue->stages[i] = uint8_t(bitWidth(cascade));
        for (; cascade != 0; cascade &= cascade - 1) ++stageBooks;
    }
    // The stage books are listed after all the cascades, not beside each one, so their total must
    // be known first.
    for (uint32_t i = 0; i < stageBooks; ++i)
        if (!readBook(walk, &book) || !walk->books[book].hasValues) return false;
    addSetupRecord(walk->tally, SetupRecord::Residue);
    // The phrase book's number is checked before it indexes the books; the order of the two
    // operands matters.
    return phraseBook < walk->bookCount && partitionValues(residue, walk->books[phraseBook]);
}

bool walkResidues(SetupWalk* walk) {
    uint32_t kind = 0;
    if (!readCount(walk, 6, &walk->residueCount)) return false;
    for (uint32_t i = 0; i < walk->residueCount; ++i) {
        walk->residues[i] = ResidueShape{};
        if (!read(walk, 16, &kind) || kind > 2 || !walkResidue(walk, &walk->residues[i])) return false;
    }
    return true;
}

// Channel pairs coupled: two different channels each, in as few bits as name the channels.
bool walkCoupling(SetupWalk* walk) {
    uint32_t steps = 0, magnitude = 0, angle = 0;
    // Two channels take 1 bit, three take 2 bits. Two bits can also name a fourth channel, hence
    // the range checks. A mono stream can have no coupling, as both numbers would have to be 0 and
    // equal.
    const uint32_t bits = bitWidth(walk->stream->channels - 1);
    if (!readCount(walk, 8, &steps)) return false;
    for (uint32_t i = 0; i < steps; ++i)
        if (!read(walk, bits, &magnitude) || !read(walk, bits, &angle) || magnitude == angle ||
            magnitude >= walk->stream->channels || angle >= walk->stream->channels)
            return false;
    return true;
}

bool walkMapping(SetupWalk* walk, MappingShape* mapping) {
    uint32_t flag = 0, reserved = 0, submap = 0, time = 0, floor = 0, residue = 0;
    // Stays 1 when the flag is clear, as no count is stored then.
    mapping->submaps = 1;
    if (!read(walk, 1, &flag) || (flag && !readCount(walk, 4, &mapping->submaps)) ||
        !read(walk, 1, &flag) || (flag && !walkCoupling(walk)) || !read(walk, 2, &reserved) || reserved != 0)
        return false;
    // With a single submap the stream holds no channel assignments, so nothing may be read.
    for (uint32_t i = 0; mapping->submaps > 1 && i < walk->stream->channels; ++i)
        if (!read(walk, 4, &submap) || submap >= mapping->submaps) return false;
    for (uint32_t i = 0; i < mapping->submaps; ++i) {
        if (!read(walk, 8, &time) || time >= walk->times || !read(walk, 8, &floor) || floor >= walk->floorCount ||
            !read(walk, 8, &residue) || residue >= walk->residueCount)
            return false;
        mapping->floors[i] = uint8_t(floor);
        mapping->residues[i] = uint8_t(residue);
    }
    addSetupRecord(walk->tally, SetupRecord::Mapping);
    return true;
}

bool walkMappings(SetupWalk* walk) {
    uint32_t kind = 0;
    if (!readCount(walk, 6, &walk->mappingCount)) return false;
    for (uint32_t i = 0; i < walk->mappingCount; ++i)
        if (!read(walk, 16, &kind) || kind != 0 || !walkMapping(walk, &walk->mappings[i])) return false;
    return true;
}

// The tables made for one mode: its mapping's, and each submap's floor and residue looks. The
// look of a floor of the first kind divides by the Bark value of half its rate, which is 0 for a
// rate of 1.
bool addModeLooks(SetupWalk* walk, uint32_t longBlock, const MappingShape& mapping) {
    // Counted anew for each mode, so two modes that share a mapping add its looks twice.
    addMappingLook(walk->tally, mapping.submaps);
    for (uint32_t i = 0; i < mapping.submaps; ++i) {
        const FloorShape& floor = walk->floors[mapping.floors[i]];
        if (floor.lineSpectral && floor.rate / 2 == 0)
            return sys::refused(sys::ClipRefusal::FloorRateTooLow, mapping.floors[i]);
        if (floor.lineSpectral)
            addFloor0Look(walk->tally, walk->stream->halfBlocks[longBlock], floor.barkBands);
        else
            addFloor1Look(walk->tally);
        addResidueLook(walk->tally, walk->residues[mapping.residues[i]]);
    }
    return true;
}

bool walkModes(SetupWalk* walk) {
    uint32_t modes = 0, longBlock = 0, window = 0, transform = 0, mapping = 0;
    if (!readCount(walk, 6, &modes)) return false;
    for (uint32_t i = 0; i < modes; ++i) {
        if (!read(walk, 1, &longBlock) || !read(walk, 16, &window) || !read(walk, 16, &transform) ||
            !read(walk, 8, &mapping) || window != 0 || transform != 0 || mapping >= walk->mappingCount)
            return false;
        addSetupRecord(walk->tally, SetupRecord::Mode);
        if (!addModeLooks(walk, longBlock, walk->mappings[mapping])) return false;
    }
    addModeTable(walk->tally, modes);
    return true;
}

void noteBlocks(SetupWalk* walk) {
    // Takes the largest over all floors, even those no mode uses, which keeps the figure an upper
    // bound.
    uint32_t floorValues = 0;
    for (uint32_t i = 0; i < walk->floorCount; ++i)
        if (walk->floors[i].values > floorValues) floorValues = walk->floors[i].values;
    noteBlockScratch(walk->tally, walk->stream->channels, walk->stream->halfBlocks[1], floorValues, walk->residues,
                     walk->residueCount);
}

}  // namespace

bool walkSetupBackends(HeaderBits* bits, const VorbisFirstPage& stream, const CodebookShape* books,
                       uint32_t bookCount, HeapTally* tally) {
    // Over 8 KB, more than half of readThread's stack if it were a local. Being static, it allows
    // one walk at a time.
    static SetupWalk setup;
    SetupWalk* walk = &setup;
    walk->bits = bits;
    walk->stream = &stream;
    walk->books = books;
    walk->bookCount = bookCount;
    walk->tally = tally;
    uint32_t framing = 0;
    if (!walkTimes(walk) || !walkFloors(walk) || !walkResidues(walk) || !walkMappings(walk) || !walkModes(walk) ||
        !read(walk, 1, &framing) || framing != 1)
        return false;
    noteBlocks(walk);
    return true;
}

}  // namespace parlando
