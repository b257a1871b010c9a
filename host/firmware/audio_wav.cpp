// The captured audio as a WAV file: a canonical 44-byte header and the samples, and, only when
// the rate changed on the way, cue points with labels behind them.
#include "firmware/audio_wav.h"

#include <algorithm>
#include <bit>
#include <filesystem>

namespace standin {
namespace {

// The samples go to the file as the channel holds them.
static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

constexpr uint32_t FrameBytes = 4;
constexpr uint32_t DefaultRate = 44100;
constexpr size_t HeaderBytes = 44;
constexpr size_t WriteBufferBytes = 1 << 18;
constexpr uint64_t MaximumRiffBytes = 0xFFFFFFFF;

void putU16(std::string& bytes, uint16_t value) {
    bytes.push_back(char(value & 0xFF));
    bytes.push_back(char(value >> 8));
}

void putU32(std::string& bytes, uint32_t value) {
    putU16(bytes, uint16_t(value & 0xFFFF));
    putU16(bytes, uint16_t(value >> 16));
}

// The size field leaves out the padding byte that keeps chunks at even offsets: the label for 8000
// Hz has a body of 17 bytes, so 17 is written and 18 bytes follow.
void putChunk(std::string& bytes, const char* id, const std::string& body) {
    bytes.append(id, 4);
    putU32(bytes, uint32_t(body.size()));
    bytes += body;
    if (body.size() % 2 != 0) bytes.push_back(0);
}

std::string header(uint32_t rate, uint32_t dataBytes, uint32_t trailerBytes) {
    std::string bytes = "RIFF";
    // 36 is the header without its first 8 bytes, which the RIFF size does not count. The sum is
    // 32 bits wide; finish checks that it fits before calling.
    putU32(bytes, 36 + dataBytes + trailerBytes);
    bytes += "WAVEfmt ";
    putU32(bytes, 16);
    putU16(bytes, 1);
    putU16(bytes, 2);
    putU32(bytes, rate);
    putU32(bytes, rate * FrameBytes);
    putU16(bytes, uint16_t(FrameBytes));
    putU16(bytes, 16);
    bytes += "data";
    putU32(bytes, dataBytes);
    return bytes;
}

}  // namespace

std::string markers(const std::vector<CapturedWavFile::RateChange>& changes) {
    if (changes.empty()) return {};
    std::string cues;
    putU32(cues, uint32_t(changes.size()));
    std::string labels = "adtl";
    for (size_t i = 0; i < changes.size(); ++i) {
        // Ids count from 1 and tie each cue point to its label in the other chunk.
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

// After finish the file is closed already and discard does nothing.
CapturedWavFile::~CapturedWavFile() { discard(); }

bool CapturedWavFile::open(const std::string& path) {
    path_ = path;
    partial_ = path + ".part";
    file_ = std::fopen(partial_.c_str(), "wb");
    if (file_ == nullptr) return false;
    buffer_.resize(WriteBufferBytes);
    // setvbuf has to come before the first write. The stream uses buffer_ until it is closed, so
    // buffer_ must not be resized or freed while the file is open.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    // Holds the header's place, as its sizes are known only in finish.
    const std::string placeholder(HeaderBytes, '\0');
    write(placeholder.data(), placeholder.size());
    return true;
}

void CapturedWavFile::add(const CapturedBlock& block) {
    if (rate_ == 0) rate_ = block.rate;
    const uint32_t rate = changes_.empty() ? rate_ : changes_.back().rate;
    const uint64_t idle = block.start > end_ ? uint64_t(block.start - end_) : 0;
    // Rounds to the nearest frame: 1451247 ns at 44100 Hz is 63.99999 frames and gives 64. A block
    // that starts at or before end_ gets no silence.
    writeSilence((idle * rate + uint64_t(NanosecondsPerSecond) / 2) / uint64_t(NanosecondsPerSecond));
    // Comes after the silence, which still has the old rate, and before the samples, so that the
    // frame noted is the block's first.
    if (block.rate != rate) changes_.push_back({uint32_t(dataBytes_ / FrameBytes), block.rate});
    const size_t bytes = block.samples.size() * sizeof(int16_t);
    write(block.samples.data(), bytes);
    dataBytes_ += bytes;
    // Counted from the block's own start, so the rounding of earlier gaps does not add up: 441
    // frames at 44100 Hz end 10000000 ns after it.
    end_ = block.start + Nanoseconds(block.samples.size() / 2 * uint64_t(NanosecondsPerSecond) / block.rate);
    // Beyond this the sizes in the header cannot be written: no use writing on.
    failed_ = failed_ || dataBytes_ > MaximumRiffBytes;
}

bool CapturedWavFile::finish() {
    const std::string trailer = markers(changes_);
    // Checked before the header is built, since its size fields are cut to 32 bits there.
    failed_ = failed_ || file_ == nullptr || HeaderBytes - 8 + dataBytes_ + trailer.size() > MaximumRiffBytes;
    write(trailer.data(), trailer.size());
    if (!failed_) {
        // Without any block the file is still valid: no samples, at the default rate.
        const std::string start = header(rate_ == 0 ? DefaultRate : rate_, uint32_t(dataBytes_), uint32_t(trailer.size()));
        // A plain assignment loses no earlier failure, as failed_ is false in this branch.
        failed_ = std::fseek(file_, 0, SEEK_SET) != 0;
        write(start.data(), start.size());
    }
    if (failed_) {
        discard();
        return false;
    }
    // Closing writes out what is still buffered, so a full disk may show only here; the file takes
    // its name only after that has worked.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code error;
    if (closed) std::filesystem::rename(partial_, path_, error);
    if (!closed || error) std::remove(partial_.c_str());
    return closed && !error;
}

void CapturedWavFile::writeSilence(uint64_t frames) {
    static const char silence[4096 * FrameBytes] = {};
    // Goes out in pieces of at most 4096 frames, 10000 frames as 4096, 4096 and 1808, and stops at
    // the first failed write.
    for (uint64_t left = frames * FrameBytes; left > 0 && !failed_;) {
        const size_t bytes = size_t(std::min<uint64_t>(left, sizeof silence));
        write(silence, bytes);
        dataBytes_ += bytes;
        left -= bytes;
    }
    failed_ = failed_ || dataBytes_ > MaximumRiffBytes;
}

// Once failed_ is set, later writes do nothing, so callers need not check each one; finish reports
// the failure.
void CapturedWavFile::write(const void* bytes, size_t size) {
    if (file_ == nullptr || failed_ || size == 0) return;
    failed_ = std::fwrite(bytes, 1, size, file_) != size;
}

void CapturedWavFile::discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(partial_.c_str());
}

}  // namespace standin
