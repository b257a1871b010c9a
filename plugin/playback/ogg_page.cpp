/*
 * Sums a page's bytes through a 256-entry table, one lookup per byte, so a page can be checksummed
 * in pieces as its bytes arrive.
 */
#include "playback/ogg_page.h"

namespace parlando {
namespace {

struct ChecksumTable {
    uint32_t entries[256];
};

constexpr ChecksumTable makeTable() {
    ChecksumTable table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        // Entry 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth
        // leaves 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table.entries[i] = crc;
    }
    return table;
}

// Built by the compiler: read-only data, nothing to set up at run time.
constexpr ChecksumTable Table = makeTable();

}  // namespace

uint32_t continueOggChecksum(uint32_t checksum, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) checksum = (checksum << 8) ^ Table.entries[(checksum >> 24) ^ bytes[i]];
    return checksum;
}

uint32_t oggChecksumFromStart(const uint8_t* page, uint32_t count) {
    const uint8_t zeroField[4] = {};
    const uint32_t checksum = continueOggChecksum(0, page, OggChecksumAt);
    // `count` must be at least 26, or the unsigned subtraction below wraps.
    return continueOggChecksum(continueOggChecksum(checksum, zeroField, 4), page + OggChecksumAt + 4,
                               count - OggChecksumAt - 4);
}

}  // namespace parlando
