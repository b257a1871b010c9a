// Fields of a Vorbis header packet, read bit by bit from the header pages as they stream past.
#pragma once

#include <cstdint>

#include "playback/ogg/ogg_header_pages.h"

namespace parlando {

struct HeaderBits {
    HeaderPages* pages;  // where the packet's bytes come from
    uint8_t byte;        // the packet byte whose bits are being read
    uint32_t bitsLeft;   // in it
};

// Reads from the packet byte that `pages` gives next.
HeaderBits beginHeaderBits(HeaderPages* pages);
// Vorbis packs fields from each byte's lowest bit up; a field of up to 32 bits. False when the
// packet or the pages end first.
bool readHeaderBits(HeaderBits* bits, uint32_t count, uint32_t* value);
bool skipHeaderBits(HeaderBits* bits, uint64_t count);
// Bits needed to write `value`.
uint32_t bitWidth(uint32_t value);

}  // namespace parlando
