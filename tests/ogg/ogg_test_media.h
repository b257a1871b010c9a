// Helpers for the "ogg" decoder's tests: the committed clips, an independent decode of them,
// a memory stick on a fresh firmware and voice packs with known clip offsets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "playback/clip_decoder.h"
#include "playback/voice_pack_format.h"
#include "test_files.h"

namespace ogg_test {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name);  // tests/fixtures/ogg/<name>.ogg
using testing_media::readFile;

// Tremor's fixed-point synthesis rounds the last bit differently from libvorbis's floating
// point; on the test clips the two never part by more than one step of the 16-bit sample.
inline constexpr int ReferenceTolerance = 1;
int largestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

// libvorbis's decode of a mono or stereo clip as the engine's frames: a mono sample doubled.
std::vector<int16_t> referenceFrames(const fs::path& clip, uint16_t channels);

// The clip with its first page's checksum computed again, after a change to that page's bytes
// (a page of one 30-byte packet: 58 bytes).
std::string withFirstPageChecksum(std::string clip);

inline constexpr int32_t EngineFill = 24000;  // frames in one half of the engine's ring

struct Decoded {
    std::vector<int16_t> frames;  // interleaved stereo, only what decode counted as the clip's
    std::vector<int32_t> shares;  // what each call returned, up to the first 0
    bool silenceAfterShares = true;
};
// Calls decode with `fill` frames until it returns 0 (at most `maxCalls` times).
Decoded decodeToEnd(parlando::ClipDecoder& decoder, int32_t fill, int maxCalls = 10000);

// A memory stick in a temporary folder, mounted as "ms0" on a freshly reset firmware.
class Stick {
public:
    Stick();
    ~Stick();
    Stick(const Stick&) = delete;
    Stick& operator=(const Stick&) = delete;
    // Writes the file below the stick and returns its device path ("ms0:/...").
    std::string put(const std::string& path, const std::string& bytes) const;
    fs::path root() const { return folder_.path(); }

private:
    testing_media::TempFolder folder_;
};

struct PackLayout {
    std::string bytes;
    std::vector<parlando::VoicePackEntry> entries;  // ids firstId, firstId + 1, ... in the order given
};
PackLayout buildPack(const char* tag, const std::vector<std::string>& clips, uint32_t firstId = 1);

// The pack's file opened and positioned at the entry's clip, as the engine hands it over.
parlando::ClipSource openPackClip(const std::string& packPath, const parlando::VoicePackEntry& entry);

}  // namespace ogg_test
