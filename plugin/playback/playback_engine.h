// The playback engine: play requests from the game's threads, turned into sound by
// "readThread" and "soundThread".
#pragma once

#include <cstdint>

#include "playback/clip_decoder.h"

namespace parlando {

inline constexpr int ReadThreadStackBytes = 16384;

struct VoiceRequest {
    const char* clipPath;  // loose mode; null in pack mode
    uint32_t voiceId;      // pack mode; 0 in loose mode
    int32_t volume;        // 0-100
    DecoderInit init;      // the current format's; null before start-up chose one
};

bool startPlayback();
bool stopPlayback();
bool requestVoice(const VoiceRequest& request);
void stopVoice();
void setVoiceVolume(int32_t percent);

}  // namespace parlando
