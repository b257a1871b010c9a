/*
 * Cuts bit fields out of the packet bytes that the page walk delivers, keeping the unread rest of
 * the current byte in static state between calls.
 */
#include "playback/vorbis_header_bits.h"

#include "playback/ogg_header_pages.h"

namespace parlando {
namespace {

// Static: the walk runs on readThread.
struct HeaderBits {
    uint8_t byte;       // the packet byte whose bits are being read
    uint32_t bitsLeft;  // in it
};

HeaderBits bits;

}  // namespace

void beginHeaderBits() { bits = HeaderBits{}; }

bool readHeaderBits(uint32_t count, uint32_t* value) {
    uint32_t got = 0;
    *value = 0;
    while (got < count) {
        if (bits.bitsLeft == 0) {
            if (!nextPacketByte(&bits.byte)) return false;
            bits.bitsLeft = 8;
        }
        const uint32_t take = count - got < bits.bitsLeft ? count - got : bits.bitsLeft;
        // With 3 bits left and 5 wanted, the byte's top 3 become value bits 0 to 2, then the next
        // byte's low 2 become bits 3 and 4.
        const uint32_t field = (uint32_t(bits.byte) >> (8 - bits.bitsLeft)) & ((1u << take) - 1);
        *value |= field << got;
        got += take;
        bits.bitsLeft -= take;
    }
    return true;
}

bool skipHeaderBits(uint64_t count) {
    uint32_t value;
    for (; count >= 32; count -= 32)
        if (!readHeaderBits(32, &value)) return false;
    return readHeaderBits(uint32_t(count), &value);
}

// 0 gives 0, 7 gives 3 and 8 gives 4.
uint32_t bitWidth(uint32_t value) {
    uint32_t width = 0;
    while (width < 32 && value >> width != 0) ++width;
    return width;
}

}  // namespace parlando
