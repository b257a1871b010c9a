/*
 * Reads the fixed fields of a page header and works out the page checksum byte by byte through a
 * lookup table. The checksum can be taken in pieces: one function starts it at the page's first
 * byte, another carries the result on over later bytes, in page order.
 */
#include "playback/ogg/ogg_page.h"

#include <cstring>

#include "core/little_endian.h"

namespace parlando {
namespace {

struct ChecksumTable {
    uint32_t entries[256];
};

constexpr ChecksumTable makeTable() {
    ChecksumTable table{};
    // Each entry is the remainder left by one byte shifted out over eight bits. For i = 1, seven
    // shifts bring the bit to the top and the eighth gives 0x04C11DB7.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table.entries[i] = crc;
    }
    return table;
}

// Built by the compiler: read-only data, nothing to set up at run time.
constexpr ChecksumTable Table = makeTable();

constexpr uint32_t VersionAt = 4;
constexpr uint32_t FlagsAt = 5;
constexpr uint32_t SerialAt = 14;
constexpr uint32_t SequenceAt = 18;
constexpr uint32_t ChecksumAt = 22;
constexpr uint32_t SegmentCountAt = 26;

}  // namespace

bool parseOggPageHeader(const uint8_t* bytes, OggPageHeader* header) {
    if (std::memcmp(bytes, "OggS", 4) != 0) return false;
    header->version = bytes[VersionAt];
    header->flags = bytes[FlagsAt];
    header->serial = readU32(bytes + SerialAt);
    header->sequence = readU32(bytes + SequenceAt);
    header->checksum = readU32(bytes + ChecksumAt);
    header->segmentCount = bytes[SegmentCountAt];
    return true;
}

uint32_t oggBodyBytes(const uint8_t* lacing, uint32_t count) {
    uint32_t body = 0;
    for (uint32_t i = 0; i < count; ++i) body += lacing[i];
    return body;
}

uint32_t continueOggChecksum(uint32_t checksum, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) checksum = (checksum << 8) ^ Table.entries[(checksum >> 24) ^ bytes[i]];
    return checksum;
}

uint32_t oggChecksumFromStart(const uint8_t* page, uint32_t count) {
    const uint8_t zeroField[4] = {};
    const uint32_t checksum = continueOggChecksum(0, page, ChecksumAt);
    // Four zero bytes stand in for bytes 22 to 25. The count must be at least 26, as the
    // subtraction is unsigned.
    return continueOggChecksum(continueOggChecksum(checksum, zeroField, 4), page + ChecksumAt + 4,
                               count - ChecksumAt - 4);
}

}  // namespace parlando
