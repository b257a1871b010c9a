// A tally of what the stream decoder takes from the module's heap for an "ogg" clip's comment
// and setup headers, as the handheld's heap counts it (32-bit longs and pointers; every block
// rounded up with its header). Each figure is an upper bound of the decoder's own allocations.
#pragma once

#include <cstdint>

#include "playback/ogg/ogg_header_pages.h"

namespace parlando {

struct CodebookShape {
    uint32_t dimensions;
    uint32_t entries;
    uint32_t usedEntries;  // entries with a codeword
    bool hasValues;        // lookup type 1 or 2
    uint32_t valueCount;   // quantised values listed for those
};

struct HeapTally {
    uint64_t comment;        // the comment strings and their lists
    uint32_t codebooks;
    uint64_t bookLists;      // the unpacked books: lengths and values, held until each is set up
    uint64_t builtLists;     // those already given back while the books are set up, in order
    uint64_t builtBooks;     // the set-up books so far
    uint64_t peakBookSetUp;  // the most that setting up one book held beyond the unpacked books
    uint64_t setupRecords;   // the floors, residues, mappings and modes as unpacked, kept while it plays
    uint64_t modeLooks;      // each mode's tables, made once the books are set up
    uint64_t blockScratch;   // the most one block's decode takes for floor values and partition words
};

// The floor and residue records as the decoder unpacks them.
enum class SetupRecord { Floor0, Floor1, Residue, Mapping, Mode };

// A residue as its tables are made: the partition words' decode map and each partition's books.
struct ResidueShape {
    uint32_t partitions;
    uint32_t partitionValues;  // partitions to the phrase book's dimensions
    uint32_t dimensions;       // of the phrase book
    uint32_t grouping;         // values per partition
    uint8_t stages[64];        // of each partition
};

// The unpacked book's own record and length list: known before its lengths are walked.
void addCodebookLengths(HeapTally* tally, uint32_t entries);
// Its value list, known before the values are walked.
void addCodebookValues(HeapTally* tally, uint32_t valueCount);
// The book set up for decoding, with what its set-up holds for a while.
void addBuiltCodebook(HeapTally* tally, const CodebookShape& book);
void addSetupRecord(HeapTally* tally, SetupRecord record);
// A mode's mapping look with the submaps' lists, and the mode table of `modes`.
void addMappingLook(HeapTally* tally, uint32_t submaps);
void addModeTable(HeapTally* tally, uint32_t modes);
// A floor's look for one mode: the first kind maps `halfBlock` lines onto `barkBands` bands.
void addFloor0Look(HeapTally* tally, uint32_t halfBlock, uint32_t barkBands);
void addFloor1Look(HeapTally* tally);
void addResidueLook(HeapTally* tally, const ResidueShape& residue);
// What a block of `channels` takes at most from the block store, given the largest floor value
// list per channel and the residues' shapes, with the store's move as it grows.
void noteBlockScratch(HeapTally* tally, uint32_t channels, uint32_t halfLongBlock, uint32_t floorValues,
                      const ResidueShape* residues, uint32_t residueCount);
void addCommentString(HeapTally* tally, uint32_t length);
void addCommentLists(HeapTally* tally, uint32_t count);
// The most the decoder holds for these headers at any one time, the growth of its page and
// packet buffers for the pages walked included.
uint64_t heapNeed(const HeapTally& tally, const HeaderPageTally& pages);

}  // namespace parlando
