/*
 * Loads ATRAC clips and their reference decodes from the fixture folder, and takes clips apart and
 * rebuilds them for tests that need altered ones. splitClip yields the fmt chunk whole but the
 * fact chunk as a body only, and assembleClip expects the same shapes back. Numbers are copied in
 * the host's byte order, which matches RIFF on a little-endian desktop.
 */
#include "at3_clips.h"

#include <cstring>
#include <stdexcept>

#include "test_media.h"

namespace at3_clips {
namespace {

const std::string FixtureFolder = PARLANDO_SOURCE_DIR "/tests/fixtures/at3/";

uint32_t readU32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

}  // namespace

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = {
        {"at3_stereo_440L_880R", 2, 384, Atrac3Start, 68608},
        {"at3_short_1000L_2000R", 2, 384, Atrac3Start, 15360},
        {"at3p_stereo_1000L_1500R", 2, 744, Atrac3plusStart, 90112},
        {"at3p_mono_speech", 1, 376, Atrac3plusStart, 67584},
    };
    return all;
}

const Fixture& fixture(const std::string& name) {
    for (const Fixture& clip : fixtures())
        if (name == clip.name) return clip;
    throw std::invalid_argument("no fixture " + name);
}

std::string clipBytes(const Fixture& clip) {
    return testing_media::readFile(FixtureFolder + clip.name + ".at3");
}

std::vector<int16_t> expectedFrames(const Fixture& clip) { return expectedFrames(clip, clip.firstValidSample); }

std::vector<int16_t> expectedFrames(const Fixture& clip, uint32_t start) {
    const std::string raw = testing_media::readFile(FixtureFolder + clip.name + ".ffmpeg.s16le");
    std::vector<int16_t> decoded(raw.size() / 2);
    std::memcpy(decoded.data(), raw.data(), decoded.size() * 2);
    std::vector<int16_t> frames;
    // `start` counts frames, not samples. For stereo the second value is at i + 1; for mono it is
    // at i again, so the one channel goes to both sides.
    for (size_t i = size_t(start) * clip.channels; i < decoded.size(); i += clip.channels) {
        frames.push_back(decoded[i]);
        frames.push_back(decoded[i + clip.channels - 1]);
    }
    return frames;
}

Parts splitClip(const std::string& clip) {
    Parts parts;
    // Skips "RIFF", the size and "WAVE".
    size_t at = 12;
    while (at + 8 <= clip.size()) {
        const std::string id = clip.substr(at, 4);
        const uint32_t size = readU32(clip, at + 4);
        if (id == "fmt ") parts.fmtChunk = clip.substr(at, 8 + size);
        if (id == "fact") parts.factBody = clip.substr(at + 8, size);
        if (id == "data") {
            // Block align sits 12 bytes into the fmt body, 20 with the chunk's header: bytes E8 02
            // give 744. The fmt chunk must therefore come before data.
            const uint32_t frameBytes = uint16_t(uint8_t(parts.fmtChunk[20]) | uint8_t(parts.fmtChunk[21]) << 8);
            // A partial frame at the end is dropped.
            for (size_t frame = at + 8; frame + frameBytes <= at + 8 + size; frame += frameBytes)
                parts.frames.push_back(clip.substr(frame, frameBytes));
            break;
        }
        at += 8 + size;
    }
    return parts;
}

std::string u32(uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The id needs at least four characters; the size leaves out the 8 header bytes.
std::string chunk(const char* id, const std::string& body) { return std::string(id, 4) + u32(uint32_t(body.size())) + body; }

void putU16(std::string& bytes, size_t offset, uint16_t value) { std::memcpy(bytes.data() + offset, &value, 2); }
void putU32(std::string& bytes, size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

std::string assembleClip(const std::string& fmtChunk, const std::string& factBody,
                         const std::vector<std::string>& extraChunks, const std::vector<std::string>& frames,
                         bool withFact) {
    std::string body = "WAVE" + fmtChunk;
    if (withFact) body += chunk("fact", factBody);
    for (const std::string& extra : extraChunks) body += extra;
    std::string data;
    for (const std::string& frame : frames) data += frame;
    body += chunk("data", data);
    // The size counts "WAVE" and the chunks, but not the 8 bytes before them.
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

}  // namespace at3_clips
