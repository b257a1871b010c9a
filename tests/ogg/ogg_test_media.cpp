#include "ogg_test_media.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/file_io.h"
#include "stand_in.h"
#include "sys/firmware.h"

namespace ogg_test {

fs::path fixture(const std::string& name) {
    return fs::path(PARLANDO_SOURCE_DIR) / "tests/fixtures/ogg" / (name + ".ogg");
}

std::string fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<int16_t> referenceFrames(const fs::path& clip, uint16_t channels) {
    const std::string command = std::string(OGG_REFERENCE_DECODER) + " '" + clip.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string bytes;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) bytes.append(buffer, got);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    if (channels == 2) return samples;
    std::vector<int16_t> frames;
    for (int16_t sample : samples) frames.insert(frames.end(), {sample, sample});
    return frames;
}

int largestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

std::string withFirstPageChecksum(std::string clip) {
    constexpr size_t PageBytes = 58, ChecksumAt = 22;
    if (clip.size() < PageBytes) throw std::invalid_argument("no whole first page");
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
        std::fill(buffer.begin(), buffer.end(), int16_t(0x5A5A));
        const int32_t share = decoder.decode(buffer.data(), fill);
        for (size_t i = size_t(share) * 2; i < buffer.size(); ++i)
            if (buffer[i] != 0) decoded.silenceAfterShares = false;
        if (share == 0) break;
        decoded.shares.push_back(share);
        decoded.frames.insert(decoded.frames.end(), buffer.begin(), buffer.begin() + share * 2);
    }
    return decoded;
}

Stick::Stick() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("parlando-ogg-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(root_);
    standin::resetFirmware();
    standin::mountFolder("ms0", root_.string(), false);
}

Stick::~Stick() {
    standin::resetFirmware();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string Stick::put(const std::string& path, const std::string& bytes) const {
    const fs::path host = root_ / path;
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    return "ms0:/" + path;
}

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
