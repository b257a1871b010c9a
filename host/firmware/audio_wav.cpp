// The captured audio as a WAV file: a canonical 44-byte header and the samples, and, only when
// the rate changed on the way, cue points with labels behind them.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audio.h"

namespace standin {
namespace {

constexpr uint32_t FrameBytes = 4;
constexpr uint32_t RateChangeGapFrames = 1600;

struct RateChange {
    uint32_t frame;  // first frame of the new rate in the file
    uint32_t rate;
};

void putU16(std::string& bytes, uint16_t value) {
    bytes.push_back(char(value & 0xFF));
    bytes.push_back(char(value >> 8));
}

void putU32(std::string& bytes, uint32_t value) {
    putU16(bytes, uint16_t(value & 0xFFFF));
    putU16(bytes, uint16_t(value >> 16));
}

void putChunk(std::string& bytes, const char* id, const std::string& body) {
    bytes.append(id, 4);
    putU32(bytes, uint32_t(body.size()));
    bytes += body;
    if (body.size() % 2 != 0) bytes.push_back(0);
}

std::string sampleData(const std::vector<CapturedBlock>& blocks, std::vector<RateChange>& changes) {
    std::string data;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0 && blocks[i].rate != blocks[i - 1].rate) {
            data.append(size_t(RateChangeGapFrames) * FrameBytes, '\0');
            changes.push_back({uint32_t(data.size() / FrameBytes), blocks[i].rate});
        }
        for (int16_t sample : blocks[i].samples) putU16(data, uint16_t(sample));
    }
    return data;
}

std::string markers(const std::vector<RateChange>& changes) {
    std::string cues;
    putU32(cues, uint32_t(changes.size()));
    std::string labels = "adtl";
    for (size_t i = 0; i < changes.size(); ++i) {
        const auto id = uint32_t(i + 1);
        putU32(cues, id);
        putU32(cues, changes[i].frame);
        cues += "data";
        putU32(cues, 0);
        putU32(cues, 0);
        putU32(cues, changes[i].frame);
        std::string label;
        putU32(label, id);
        label += "rate " + std::to_string(changes[i].rate) + " Hz";
        label.push_back(0);
        putChunk(labels, "labl", label);
    }
    std::string bytes;
    putChunk(bytes, "cue ", cues);
    putChunk(bytes, "LIST", labels);
    return bytes;
}

std::string wavFile(const std::vector<CapturedBlock>& blocks) {
    const uint32_t rate = blocks.empty() ? 44100 : blocks.front().rate;
    std::vector<RateChange> changes;
    const std::string data = sampleData(blocks, changes);
    const std::string trailer = changes.empty() ? std::string() : markers(changes);
    std::string bytes = "RIFF";
    putU32(bytes, uint32_t(36 + data.size() + trailer.size()));
    bytes += "WAVEfmt ";
    putU32(bytes, 16);
    putU16(bytes, 1);
    putU16(bytes, 2);
    putU32(bytes, rate);
    putU32(bytes, rate * FrameBytes);
    putU16(bytes, uint16_t(FrameBytes));
    putU16(bytes, 16);
    putChunk(bytes, "data", data);
    return bytes + trailer;
}

}  // namespace

bool writeCapturedWav(const std::vector<CapturedBlock>& blocks, const std::string& path) {
    const std::string partial = path + ".part";
    const std::string bytes = wavFile(blocks);
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        if (file.good()) file.close();
        if (!file.good()) {
            std::remove(partial.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) std::remove(partial.c_str());
    return !error;
}

}  // namespace standin
