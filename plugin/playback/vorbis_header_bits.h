// Fields of a Vorbis header packet, read bit by bit from the header pages as they stream past.
#pragma once

#include <cstdint>

namespace parlando {

// Starts at a packet's first byte.
void beginHeaderBits();
// Vorbis packs fields from each byte's lowest bit up; a field of up to 32 bits. False when the
// packet or the pages end first.
bool readHeaderBits(uint32_t count, uint32_t* value);
bool skipHeaderBits(uint64_t count);
// Bits needed to write `value`.
uint32_t bitWidth(uint32_t value);

}  // namespace parlando
