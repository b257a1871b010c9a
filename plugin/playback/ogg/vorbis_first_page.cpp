#include "playback/ogg/vorbis_first_page.h"

#include <cstring>

#include "core/little_endian.h"
#include "playback/ogg/ogg_page.h"
#include "sys/clip_refusal.h"

namespace parlando {
namespace {

constexpr uint32_t IdPacketBytes = 30;
constexpr uint32_t ChannelsAt = 11;  // in the identification packet
constexpr uint32_t BlockExponentsAt = 28;
constexpr uint8_t MaxChannels = 2;
// Block sizes are powers of two; the Vorbis range is 2^6 to 2^13. Tremor keeps two buffers of
// the long block size per channel: at 2^12 a stereo clip peaks near 190 KiB of the 256 KiB
// heap, at 2^13 near 250 KiB, which leaves nothing for the allocator's own overhead.
constexpr uint32_t MinHalfBlock = (1u << 6) / 2;
constexpr uint32_t MaxHalfBlock = (1u << 12) / 2;

bool isFirstPageOfOneIdPacket(const uint8_t* page, OggPageHeader* header) {
    return parseOggPageHeader(page, header) && header->version == 0 &&
           (header->flags & (OggBeginsStream | OggContinuesPacket)) == OggBeginsStream && header->segmentCount == 1 &&
           page[OggPageHeaderBytes] == IdPacketBytes;
}

uint32_t halfBlock(uint8_t exponent) { return (1u << exponent) / 2; }

}  // namespace

bool readVorbisFirstPage(const uint8_t* page, uint32_t count, VorbisFirstPage* first) {
    OggPageHeader header{};
    const uint8_t* packet = page + OggPageHeaderBytes + 1;
    if (count < VorbisFirstPageBytes || !isFirstPageOfOneIdPacket(page, &header) ||
        oggChecksumFromStart(page, VorbisFirstPageBytes) != header.checksum ||
        std::memcmp(packet, "\x01vorbis", 7) != 0 || readU32(packet + 7) != 0)
        return false;
    const uint8_t exponents = packet[BlockExponentsAt];
    *first = {header.serial, header.sequence, packet[ChannelsAt],
              {halfBlock(uint8_t(exponents & 0x0F)), halfBlock(uint8_t(exponents >> 4))}};
    return true;
}

bool isPlayableVorbisStream(const VorbisFirstPage& first) {
    if (first.channels < 1 || first.channels > MaxChannels) return sys::refused(sys::ClipRefusal::ChannelCount, first.channels);
    if (first.halfBlocks[0] < MinHalfBlock || first.halfBlocks[0] > first.halfBlocks[1] || first.halfBlocks[1] > MaxHalfBlock)
        return sys::refused(sys::ClipRefusal::BlockSizes, (2 * first.halfBlocks[0]) | (2 * first.halfBlocks[1]) << 16);
    return true;
}

}  // namespace parlando
