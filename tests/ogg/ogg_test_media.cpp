/*
 * Prepares the input for the decoder tests and gathers what comes out. Clips are packed by
 * buildPack, written through a Stick and opened by openPackClip; decodeToEnd then drains a
 * decoder, and its frames can be held against referenceFrames with largestDifference. A Stick
 * resets the firmware when it is made and when it goes, so it has to exist before put and must
 * outlive the files opened from it.
 */
#include "ogg_test_media.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/file_io.h"
#include "firmware/stand_in.h"
#include "sys/firmware.h"

namespace ogg_test {

fs::path fixture(const std::string& name) {
    return fs::path(PARLANDO_SOURCE_DIR) / "tests/fixtures/ogg" / (name + ".ogg");
}

// Runs the reference decoder as a separate program and takes its output as 16-bit samples. Mono
// samples 5, -3 become 5, 5, -3, -3, so both channel counts compare directly with the engine's
// stereo frames.
std::vector<int16_t> referenceFrames(const fs::path& clip, uint16_t channels) {
    const std::string command = std::string(OGG_REFERENCE_DECODER) + " " + testing_media::shellQuoted(clip.string());
    const std::string bytes = testing_media::runCommand(command).output;
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    if (channels == 2) return samples;
    std::vector<int16_t> frames;
    for (int16_t sample : samples) frames.insert(frames.end(), {sample, sample});
    return frames;
}

// Only the length both share is compared, so a caller who cares about a missing tail checks the
// sizes first.
int largestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

std::string withFirstPageChecksum(std::string clip) {
    constexpr size_t PageBytes = 58, ChecksumAt = 22;
    if (clip.size() < PageBytes) throw std::invalid_argument("no whole first page");
    // The checksum covers its own field as zeros, so the field is cleared before the sum and
    // filled in after it, lowest byte first.
    clip.replace(ChecksumAt, 4, 4, '\0');
    uint32_t crc = 0;
    for (size_t i = 0; i < PageBytes; ++i) {
        crc ^= uint32_t(uint8_t(clip[i])) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (size_t i = 0; i < 4; ++i) clip[ChecksumAt + i] = char(crc >> (8 * i));
    return clip;
}

Decoded decodeToEnd(parlando::ClipDecoder& decoder, int32_t fill, int maxCalls) {
    Decoded decoded;
    std::vector<int16_t> buffer(size_t(fill) * 2);
    for (int call = 0; call < maxCalls; ++call) {
        // The pattern is not zero, so a sample that decode leaves unwritten shows up as missing
        // silence. With a fill of 24000 and a share of 1000, samples 2000 to 47999 must be zero.
        std::fill(buffer.begin(), buffer.end(), int16_t(0x5A5A));
        const int32_t share = decoder.decode(buffer.data(), fill);
        for (size_t i = size_t(share) * 2; i < buffer.size(); ++i)
            if (buffer[i] != 0) decoded.silenceAfterShares = false;
        // The break follows the silence check, so the buffer of the final empty call is checked as
        // well.
        if (share == 0) break;
        decoded.shares.push_back(share);
        decoded.frames.insert(decoded.frames.end(), buffer.begin(), buffer.begin() + share * 2);
    }
    return decoded;
}

Stick::Stick() {
    standin::resetFirmware();
    standin::mountFolder("ms0", root().string(), false);
}

Stick::~Stick() { standin::resetFirmware(); }

std::string Stick::put(const std::string& path, const std::string& bytes) const {
    testing_media::writeFile(root() / path, bytes);
    return "ms0:/" + path;
}

// Clips of 300, 1000 and 500 bytes start at S, S + 300 and S + 1300, where S is
// voicePackClipStart(3). No padding is written, so S has to equal the size of the header plus the
// entry table. The tag and its terminator must fit in formatTag.
PackLayout buildPack(const char* tag, const std::vector<std::string>& clips, uint32_t firstId) {
    PackLayout layout;
    parlando::VoicePackHeader header{uint32_t(clips.size()), {}};
    std::memcpy(header.formatTag, tag, std::strlen(tag) + 1);
    uint32_t offset = parlando::voicePackClipStart(header.entryCount);
    for (size_t i = 0; i < clips.size(); ++i) {
        layout.entries.push_back({firstId + uint32_t(i), offset, uint32_t(clips[i].size())});
        offset += uint32_t(clips[i].size());
    }
    layout.bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    layout.bytes.append(reinterpret_cast<const char*>(layout.entries.data()),
                        layout.entries.size() * sizeof(parlando::VoicePackEntry));
    for (const std::string& clip : clips) layout.bytes += clip;
    return layout;
}

parlando::ClipSource openPackClip(const std::string& packPath, const parlando::VoicePackEntry& entry) {
    const parlando::FileHandle pack = parlando::fileOpen(packPath.c_str(), parlando::sys::IoReadOnly);
    if (pack == 0 || parlando::fileSeek(pack, entry.offset, parlando::sys::SeekSet) != 0)
        throw std::runtime_error("cannot open " + packPath);
    return {pack, entry.offset, entry.size};
}

}  // namespace ogg_test
