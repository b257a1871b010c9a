#include "playback/vorbis_first_page.h"

#include <cstring>

#include "playback/little_endian.h"
#include "playback/ogg_page.h"

namespace parlando {
namespace {

constexpr uint32_t PacketAt = 28;
constexpr uint32_t IdPacketBytes = 30;
constexpr uint8_t MaxChannels = 2;
// Block sizes are powers of two; the Vorbis range is 2^6 to 2^13. Tremor keeps two buffers of
// the long block size per channel: at 2^12 a stereo clip peaks near 190 KiB of the 256 KiB
// heap, at 2^13 near 250 KiB, which leaves nothing for the allocator's own overhead.
constexpr uint8_t MinBlockExponent = 6;
constexpr uint8_t MaxBlockExponent = 12;

bool isFirstPageOfOneIdPacket(const uint8_t* page) {
    return std::memcmp(page, "OggS", 4) == 0 && page[4] == 0 &&
           (page[5] & (OggBeginsStream | OggContinuesPacket)) == OggBeginsStream && page[OggSegmentCountAt] == 1 &&
           page[OggSegmentCountAt + 1] == IdPacketBytes;
}

bool isBoundedIdHeader(const uint8_t* packet) {
    if (std::memcmp(packet, "\x01vorbis", 7) != 0 || readU32(packet + 7) != 0) return false;
    const uint8_t channels = packet[11];
    const uint8_t shortExponent = uint8_t(packet[28] & 0x0F);
    const uint8_t longExponent = uint8_t(packet[28] >> 4);
    return channels >= 1 && channels <= MaxChannels && shortExponent >= MinBlockExponent &&
           shortExponent <= longExponent && longExponent <= MaxBlockExponent;
}

}  // namespace

bool isPlayableVorbisFirstPage(const uint8_t* page, uint32_t count) {
    return count >= VorbisFirstPageBytes && isFirstPageOfOneIdPacket(page) &&
           oggChecksumFromStart(page, VorbisFirstPageBytes) == readU32(page + OggChecksumAt) && isBoundedIdHeader(page + PacketAt);
}

}  // namespace parlando
