// The RIFF WAVE parse that sceAtracSetDataAndGetID makes.
//
// Behaviour kept from the handheld: "RIFF"..."WAVE" or 0x80630006; running out of bytes before
// the data chunk's header gives 0x80630011. Chunk sizes round up to even, unknown chunks are
// skipped, the walk stops at "data", whose body may reach past the buffer. "fmt " must be at
// least 0x20 bytes, 1 or 2 channels, 44100 Hz, a non-zero block alignment; a second "fmt " or a
// "data" before it is refused. ATRAC3 (0x0270) carries 1, mode, mode, 1 in its extra bytes;
// ATRAC3plus (0xFFFE, at least 0x34 bytes) its sub-format GUID and the channel count in bits 2-4
// of the first configuration byte. "fact" holds the total in samples and, in an 8-byte chunk,
// the sample offset second; in 12 bytes or more the offset is at +8, less 0xB8 for ATRAC3plus.
// An offset of 0 or none means 0x400 (ATRAC3) / 0x800 (ATRAC3plus). Playing starts at
// firstValidSample = offset + 0x45 (ATRAC3) / + 0x170 (ATRAC3plus) of the decoded samples.
//
// Clips whose total counts every decoded sample (the delay included) are played up to the last
// decoded sample; only a total beyond what the data's frames decode is refused (0x80630008).
// Loop points ("smpl") are not read: the plug-in plays every clip once, straight through.
#include "firmware/atrac_track.h"

#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "firmware/atrac.h"

namespace standin {
namespace {

constexpr uint16_t FormatAtrac3 = 0x0270;
constexpr uint16_t FormatExtensible = 0xFFFE;
constexpr uint32_t RequiredSampleRate = 44100;
constexpr uint32_t MinimumFmtBytes = 0x20;
constexpr uint32_t MinimumExtensibleFmtBytes = 0x34;
constexpr uint32_t Atrac3ConfigOffset = 18;
constexpr uint32_t Atrac3ConfigBytes = 14;
constexpr uint8_t Atrac3plusGuid[16] = {0xBF, 0xAA, 0x23, 0xE9, 0x58, 0xCB, 0x71, 0x44,
                                        0xA1, 0x19, 0xFF, 0xFA, 0x01, 0xE4, 0xCE, 0x62};
constexpr uint32_t Atrac3plusOffsetBias = 0xB8;

using parlando::readU16;
using parlando::readU32;

struct FactChunk {
    uint32_t total = 0;
    uint32_t offset = 0;
    bool long12 = false;  // offset read from +8
};

int parseFmt(const uint8_t* body, uint32_t size, AtracTrack& track) {
    if (size < MinimumFmtBytes) return AtracErrorUnknownFormat;
    const uint16_t tag = readU16(body);
    track.channels = readU16(body + 2);
    track.frameBytes = readU16(body + 12);
    if ((track.channels != 1 && track.channels != 2) || readU32(body + 4) != RequiredSampleRate || track.frameBytes == 0)
        return AtracErrorUnknownFormat;
    if (tag == FormatAtrac3) {
        if (readU16(body + 18) != 1 || readU16(body + 24) != readU16(body + 26) || readU32(body + 28) != 1)
            return AtracErrorUnknownFormat;
        track.codec = AtracCodec::Atrac3;
        track.frameSamples = 1024;
        track.codecConfig.assign(body + Atrac3ConfigOffset, body + Atrac3ConfigOffset + Atrac3ConfigBytes);
        return 0;
    }
    if (tag == FormatExtensible) {
        if (size < MinimumExtensibleFmtBytes || std::memcmp(body + 24, Atrac3plusGuid, 16) != 0 ||
            ((body[42] >> 2) & 7) != track.channels)
            return AtracErrorUnknownFormat;
        track.codec = AtracCodec::Atrac3plus;
        track.frameSamples = 2048;
        track.codecConfig.clear();
        return 0;
    }
    return AtracErrorUnknownFormat;
}

void parseFact(const uint8_t* body, uint32_t size, FactChunk& fact) {
    if (size < 4) return;
    fact.total = readU32(body);
    fact.long12 = size >= 12;
    if (fact.long12) fact.offset = readU32(body + 8);
    else if (size >= 8) fact.offset = readU32(body + 4);
}

uint32_t sampleOffset(const FactChunk& fact, AtracCodec codec) {
    uint32_t offset = fact.offset;
    if (codec == AtracCodec::Atrac3plus && fact.long12) offset = offset > Atrac3plusOffsetBias ? offset - Atrac3plusOffsetBias : 0;
    if (offset == 0) offset = codec == AtracCodec::Atrac3 ? 0x400 : 0x800;
    return offset;
}

// Where playing starts and ends, from the fact chunk and the data's whole frames.
int placeSamples(const FactChunk& fact, AtracTrack& track) {
    track.dataFrames = track.dataSize / track.frameBytes;
    const uint64_t decodable = uint64_t(track.dataFrames) * track.frameSamples;
    track.firstValidSample = sampleOffset(fact, track.codec) + (track.codec == AtracCodec::Atrac3 ? 0x45 : 0x170);
    const uint64_t total = fact.total != 0 ? fact.total : decodable;
    if (total > decodable) return AtracErrorBadCodecParams;
    const uint64_t end = std::min<uint64_t>(uint64_t(track.firstValidSample) + total, decodable);
    if (end <= track.firstValidSample) return AtracErrorBadCodecParams;
    track.endSample = uint32_t(end);
    return 0;
}

}  // namespace

int parseAtracTrack(const uint8_t* bytes, uint32_t size, AtracTrack& track) {
    if (bytes == nullptr || size < 12) return AtracErrorSizeTooSmall;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return AtracErrorUnknownFormat;
    bool haveFmt = false;
    FactChunk fact;
    uint32_t at = 12;
    for (;;) {
        if (size - at < 8) return AtracErrorSizeTooSmall;
        const uint8_t* id = bytes + at;
        const uint32_t chunkSize = readU32(bytes + at + 4);
        const uint32_t body = at + 8;
        if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFmt) return AtracErrorUnknownFormat;
            track.dataOffset = body;
            track.dataSize = chunkSize;
            return placeSamples(fact, track);
        }
        if (chunkSize > size - body) return AtracErrorSizeTooSmall;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (haveFmt) return AtracErrorUnknownFormat;
            if (const int error = parseFmt(bytes + body, chunkSize, track)) return error;
            haveFmt = true;
        } else if (std::memcmp(id, "fact", 4) == 0) {
            parseFact(bytes + body, chunkSize, fact);
        }
        const uint32_t padded = chunkSize + (chunkSize & 1);
        if (padded > size - body) return AtracErrorSizeTooSmall;
        at = body + padded;
    }
}

}  // namespace standin
