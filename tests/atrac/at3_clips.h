// The ATRAC fixtures, FFmpeg's decode of each, and clips assembled from their parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace at3_clips {

struct Fixture {
    const char* name;  // file name without ".at3"
    uint16_t channels;
    uint32_t frameBytes;
    uint32_t firstValidSample;  // the firmware's start: sample offset + its codec's extra
    uint32_t totalFrames;       // the fact chunk's total
};

// ATRAC3: fact offset 0x400 + 0x45. ATRAC3plus: no offset, so 0x800 + 0x170.
inline constexpr uint32_t Atrac3Start = 0x400 + 0x45;
inline constexpr uint32_t Atrac3plusStart = 0x800 + 0x170;

const std::vector<Fixture>& fixtures();
const Fixture& fixture(const std::string& name);

std::string clipBytes(const Fixture& clip);
// FFmpeg's decode from the first valid sample (or `start`) on, as the engine's stereo frames.
std::vector<int16_t> expectedFrames(const Fixture& clip);
std::vector<int16_t> expectedFrames(const Fixture& clip, uint32_t start);

// A clip split into its chunks, to be put together again with changes.
struct Parts {
    std::string fmtChunk;  // id, size and body
    std::string factBody;
    std::vector<std::string> frames;
};
Parts splitClip(const std::string& clip);
// RIFF, fmt, fact, the extra chunks in order, data; the RIFF size counts all of it.
std::string assembleClip(const std::string& fmtChunk, const std::string& factBody,
                         const std::vector<std::string>& extraChunks, const std::vector<std::string>& frames,
                         bool withFact = true);
std::string chunk(const char* id, const std::string& body);
std::string u32(uint32_t value);
void putU16(std::string& bytes, size_t offset, uint16_t value);
void putU32(std::string& bytes, size_t offset, uint32_t value);

}  // namespace at3_clips
