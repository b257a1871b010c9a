// The setup header after its codebooks: time slots, floors, residues, mappings, modes and the
// framing bit, walked as the stream decoder unpacks them and refused where it would refuse them,
// with the records it keeps and the tables it makes for each mode added to the header heap.
#pragma once

#include <cstdint>

#include "playback/vorbis_header_heap.h"

namespace parlando {

// The stream as its first page declares it.
struct StreamShape {
    uint32_t channels;
    uint32_t halfBlocks[2];  // lines of a short and of a long block
};

// The codebooks as walked: `books[i]` for each of `bookCount`.
bool walkSetupBackends(const StreamShape& stream, const CodebookShape* books, uint32_t bookCount, HeaderHeap* heap);

}  // namespace parlando
