// Site 0: a voice code "#digits" + "v" in the text starts the line's clip.
#include <cstring>

#include "core/game_context.h"
#include "core/settings.h"
#include "game/hooks.h"
#include "game/voice_request.h"
#include "sys/guest_memory.h"

namespace parlando {
namespace {

constexpr uint8_t VoiceLetter = 'v';
constexpr uint8_t VoiceCodeStart = '#';
constexpr uint32_t LookBackBytes = VoiceIdTextMax + 1;

// Loose mode: the bytes between the nearest "#" within 12 bytes before the letter and the
// letter name the clip file. False when there is no "#" or no byte between.
bool writeLooseClipPath(sys::GuestAddress letter) {
    uint32_t distance = 1;
    while (distance <= LookBackBytes && sys::loadByte(letter - distance) != VoiceCodeStart) ++distance;
    if (distance > LookBackBytes || distance == 1) return false;
    char* out = voiceTemplate.clipPath + voiceTemplate.prefixLength;
    for (uint32_t at = letter - distance + 1; at != letter; ++at) *out++ = char(sys::loadByte(at));
    *out++ = '.';
    std::memcpy(out, gameContext.format, sizeof gameContext.format);
    return true;
}

}  // namespace

void voiceCodeHook(HookRegisters& registers) {
    const sys::GuestAddress letter = registers.gpr[S0];
    if (registers.gpr[A1] != VoiceLetter || sys::loadByte(letter) != VoiceLetter) return;
    // Until start-up has prepared the template there is no decoder and nothing to play.
    if (voiceTemplate.request.init == nullptr) return;
    VoiceRequest& request = voiceTemplate.request;
    if (request.clipPath == nullptr)
        request.voiceId = registers.gpr[S3];
    else if (!writeLooseClipPath(letter))
        return;
    request.volume = settings.Volume.get();
    requestVoice(request);
}

}  // namespace parlando
