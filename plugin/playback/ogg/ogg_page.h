// An Ogg page's header, and its checksum: CRC-32, polynomial 0x04C11DB7, not reflected,
// initial value 0, taken over the whole page with its checksum field as zero bytes.
#pragma once

#include <cstdint>

namespace parlando {

inline constexpr uint32_t OggPageHeaderBytes = 27;  // before the segment table
inline constexpr uint32_t OggMaxSegments = 255;
inline constexpr uint8_t OggContinuesPacket = 0x01;  // header type flags
inline constexpr uint8_t OggBeginsStream = 0x02;

// The fixed fields of a page header.
struct OggPageHeader {
    uint8_t version;
    uint8_t flags;
    uint32_t serial;  // of the page's stream
    uint32_t sequence;
    uint32_t checksum;
    uint32_t segmentCount;  // lacing values that follow the fixed fields
};

// The page header in the first OggPageHeaderBytes at `bytes`; false when they do not start with
// the capture pattern.
bool parseOggPageHeader(const uint8_t* bytes, OggPageHeader* header);
// The body's length: the sum of the `count` lacing values at `lacing`.
uint32_t oggBodyBytes(const uint8_t* lacing, uint32_t count);

// The checksum of a page's first `count` bytes (at least up to the field), the field taken as zero.
uint32_t oggChecksumFromStart(const uint8_t* page, uint32_t count);
// The checksum carried on over `count` more bytes of the page.
uint32_t continueOggChecksum(uint32_t checksum, const uint8_t* bytes, uint32_t count);

}  // namespace parlando
