// The channel's blocks as a 16-bit stereo WAV file, written as they come.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/audio.h"

namespace standin {

// The file takes the first block's rate and begins at time 0: the channel's idle time, before a
// block and between two, is silence at the rate of the block before. Where the rate changes, a
// cue point labelled with the new rate (in a "cue " chunk and a "LIST"/"adtl" chunk behind the
// samples) marks where it begins; the blocks themselves are written unchanged. The samples go
// to a temporary file beside the named one as they come; the header's sizes and the cue points
// are written at the end, and only then does the file take its name. So a run that ends early
// leaves the named file as it was, and holds no more than one block of audio.
class CapturedWavFile {
public:
    CapturedWavFile() = default;
    CapturedWavFile(const CapturedWavFile&) = delete;
    CapturedWavFile& operator=(const CapturedWavFile&) = delete;
    ~CapturedWavFile();  // unfinished: the temporary file is removed

    // False when the temporary file cannot be created.
    bool open(const std::string& path);
    // The next block played, in the order played.
    void add(const CapturedBlock& block);
    // False when a write failed or the audio is longer than a WAV file can hold; nothing is
    // left then.
    bool finish();

    struct RateChange {
        uint32_t frame;  // first frame of the new rate in the file
        uint32_t rate;
    };

private:
    void write(const void* bytes, size_t size);
    void writeSilence(uint64_t frames);
    void discard();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;  // the file's write buffer
    std::string path_;
    std::string partial_;
    uint32_t rate_ = 0;  // the first block's; 0 before it
    uint64_t dataBytes_ = 0;
    Nanoseconds end_ = 0;  // when the last block written ends
    std::vector<RateChange> changes_;
    bool failed_ = false;
};

}  // namespace standin
