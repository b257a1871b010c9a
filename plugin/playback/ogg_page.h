// An Ogg page's header layout, and its checksum: CRC-32, polynomial 0x04C11DB7, not reflected,
// initial value 0, taken over the whole page with its checksum field as zero bytes.
#pragma once

#include <cstdint>

namespace parlando {

inline constexpr uint32_t OggPageHeaderBytes = 27;  // before the segment table
inline constexpr uint32_t OggSerialAt = 14;
inline constexpr uint32_t OggSequenceAt = 18;
inline constexpr uint32_t OggChecksumAt = 22;
inline constexpr uint32_t OggSegmentCountAt = 26;
inline constexpr uint8_t OggContinuesPacket = 0x01;  // header type flags
inline constexpr uint8_t OggBeginsStream = 0x02;

// The checksum of a page's first `count` bytes (at least up to the field), the field taken as zero.
uint32_t oggChecksumFromStart(const uint8_t* page, uint32_t count);
// The checksum carried on over `count` more bytes of the page.
uint32_t continueOggChecksum(uint32_t checksum, const uint8_t* bytes, uint32_t count);

}  // namespace parlando
