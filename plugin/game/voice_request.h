// The voice request template: one VoiceRequest that the voice code hook fills and hands to the
// engine, with the buffer that holds a loose clip's path.
#pragma once

#include <cstdint>

#include "playback/playback_engine.h"

namespace parlando {

inline constexpr uint32_t ClipPathBufferSize = 64;
inline constexpr uint32_t VoiceIdTextMax = 11;  // bytes between "#" and the letter, in loose mode

struct VoiceRequestTemplate {
    VoiceRequest request;
    char clipPath[ClipPathBufferSize];  // "<clip folder><format>/v" then the id text and ".<format>"
    uint32_t prefixLength;
};

// Written only by start-up (prepareVoiceTemplate) and then by the voice code hook.
extern VoiceRequestTemplate voiceTemplate;

// The last step of installPatches: the path prefix, pack or loose mode, the volume and, last,
// the format's decoder init routine, which marks the template ready.
void prepareVoiceTemplate();

}  // namespace parlando
