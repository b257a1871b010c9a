// The setup header after its codebooks: time slots, floors, residues, mappings, modes and the
// framing bit, walked as the stream decoder unpacks them and refused where it would refuse them,
// with the records it keeps and the tables it makes for each mode added to the heap tally.
#pragma once

#include <cstdint>

#include "playback/ogg/vorbis_first_page.h"
#include "playback/ogg/vorbis_header_bits.h"
#include "playback/ogg/vorbis_heap_tally.h"

namespace parlando {

// Reads on from `bits`, just past the codebooks: `books[i]` for each of `bookCount`.
bool walkSetupBackends(HeaderBits* bits, const VorbisFirstPage& stream, const CodebookShape* books,
                       uint32_t bookCount, HeapTally* tally);

}  // namespace parlando
