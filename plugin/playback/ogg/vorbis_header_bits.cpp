/*
 * Keeps the current packet byte and its count of unread bits between calls, so that a field may
 * start or end inside a byte.
 */
#include "playback/ogg/vorbis_header_bits.h"

namespace parlando {

HeaderBits beginHeaderBits(HeaderPages* pages) { return {pages, 0, 0}; }

bool readHeaderBits(HeaderBits* bits, uint32_t count, uint32_t* value) {
    uint32_t got = 0;
    *value = 0;
    while (got < count) {
        if (bits->bitsLeft == 0) {
            if (!nextPacketByte(bits->pages, &bits->byte)) return false;
            bits->bitsLeft = 8;
        }
        const uint32_t take = count - got < bits->bitsLeft ? count - got : bits->bitsLeft;
        // With 3 bits left of 0xA5, a 5-bit field first takes 0xA5 >> 5 = 5; the next byte's low 2
        // bits then go in at bit 3.
        const uint32_t field = (uint32_t(bits->byte) >> (8 - bits->bitsLeft)) & ((1u << take) - 1);
        *value |= field << got;
        got += take;
        bits->bitsLeft -= take;
    }
    return true;
}

bool skipHeaderBits(HeaderBits* bits, uint64_t count) {
    uint32_t value;
    for (; count >= 32; count -= 32)
        if (!readHeaderBits(bits, 32, &value)) return false;
    return readHeaderBits(bits, uint32_t(count), &value);
}

uint32_t bitWidth(uint32_t value) {
    uint32_t width = 0;
    while (width < 32 && value >> width != 0) ++width;
    return width;
}

}  // namespace parlando
