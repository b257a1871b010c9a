/*
 * Builds the fixed start of a loose clip's path and the request defaults, so that the voice code
 * hook only has to add what differs per line.
 */
#include "game/voice_request.h"

#include <cstring>

#include "core/game_context.h"
#include "core/settings.h"
#include "playback/voice_pack.h"

namespace parlando {

VoiceRequestTemplate voiceTemplate;

void prepareVoiceTemplate() {
    const uint32_t formatLength = uint32_t(std::strlen(gameContext.format));
    char* end = voiceTemplate.clipPath;
    std::memcpy(end, gameContext.clipFolder, gameContext.clipFolderLength);
    end += gameContext.clipFolderLength;
    std::memcpy(end, gameContext.format, formatLength);
    end += formatLength;
    // Three bytes include the terminating zero, but the end moves by two, so the id text later
    // overwrites that zero. A 23-byte folder with "at3" gives a prefix of 28.
    std::memcpy(end, "/v", 3);
    end += 2;
    voiceTemplate.prefixLength = uint32_t(end - voiceTemplate.clipPath);
    voiceTemplate.request.clipPath = packMode(voicePack) ? nullptr : voiceTemplate.clipPath;
    voiceTemplate.request.voiceId = 0;
    voiceTemplate.request.volume = settings.Volume.get();
    voiceTemplate.request.init = gameContext.formatInit;
}

}  // namespace parlando
