// One clip as readThread takes it: the format's decoder opens it (in pack mode from the open pack
// file, else by its path), then the clip's rate must be one the audio channel takes.
#pragma once

#include <cstdint>
#include <string>

#include "playback/decoder_table.h"

namespace clipcheck {

struct Verdict {
    bool playable = false;
    std::string reason;   // a short name of why not, for the summary and --json
    std::string message;  // why not, and the command that makes a clip the handheld plays
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    int32_t totalFrames = -1;
    double seconds() const { return playable && sampleRate != 0 ? double(totalFrames) / sampleRate : 0.0; }
};

// `fileName` names the clip in the command the message suggests. In pack mode the pack file is
// positioned here first, as readThread does.
Verdict judgePackClip(const parlando::DecoderTableRow& format, int32_t packFile, uint32_t offset, uint32_t size,
                      const std::string& fileName);
Verdict judgeLooseClip(const parlando::DecoderTableRow& format, const std::string& path, const std::string& fileName);

}  // namespace clipcheck
