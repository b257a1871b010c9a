// Clips of every kind clipcheck must judge, as bytes: WAVE files the way sound tools write them,
// Ogg files changed after the fact, ATRAC clips from the fixtures.
#pragma once

#include <cstdint>
#include <string>

namespace clipcraft {

// A PCM WAVE file: `fmtBytes` 16 (the plain header), 18 or 40 (the extensible form), the chunk
// `between` (whole, id and size included) put between "fmt " and "data", `frames` frames of
// `bits`-bit samples, `declaredData` as the data chunk's size (the real size when ~0u).
struct Wav {
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t frames = 4410;
    uint32_t fmtBytes = 16;
    std::string between{};
    uint32_t declaredData = ~0u;
    std::string after{};  // chunks behind the samples
};
std::string wav(const Wav& clip);
// The LIST chunk that a sound tool writes with its default options: its name as the software.
std::string listChunk(const std::string& software);

std::string oggFixture(const std::string& name);
std::string at3Fixture(const std::string& name);
// The fixture's ATRAC clip with another format tag in its "fmt " chunk.
std::string at3WithFormatTag(uint16_t tag);

// Two logical streams one after the other.
std::string chainedOgg();
// A codebook with more used entries than readThread's stack holds.
std::string oggWithHugeCodebook();
// A codebook whose codeword lengths make no whole code.
std::string oggWithUnbuildableCodebook();
// Headers that need more of the module's heap than their share.
std::string oggWithHeavyHeaders();

}  // namespace clipcraft
