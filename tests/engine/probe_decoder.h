// A decoder for tests of the engine's protocol: clips named "probe:<n>" in loose mode, whose
// frames follow from the clip number and the frame index, and a log of every call the engine
// makes, with any decode after close counted as a fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/clip_decoder.h"

namespace engine_rig {

struct ProbeClip {
    int32_t frames;
    uint32_t rate = 44100;
};

// Clip n of the list is "probe:<n>"; other names fail to open.
void setProbeClips(std::vector<ProbeClip> clips);
int initProbeDecoder(parlando::ClipDecoder* decoder);

std::vector<int16_t> probeFrames(int clip, int32_t first, int32_t count);

struct ProbeLog {
    std::vector<std::string> events;  // "open 1", "decode 1 24000", "close 1"
    int decodesWhileClosed = 0;
};
ProbeLog probeLog();
// Adds a line to the same log, from any thread (the flag observer's, for instance).
void noteProbeEvent(const std::string& event);

}  // namespace engine_rig
