// What the plug-in tells a watcher as it happens: start-up's outcome, each voice request the
// engine accepts and what readThread made of it, the dialog's page, and the strip on screen.
// On the handheld nothing watches and the calls do nothing. On the desktop parlando-host's
// trace and screen snapshots subscribe to them (sys/desktop/observers.h), so they learn what
// the plug-in did without reading or writing its state.
#pragma once

#include <cstdint>

namespace parlando::sys {

// Where start-up stopped: the game found (the plug-in's Game value, 0 for none) and, when a
// clip format was chosen, the format's name, the game's clip folder and the voice pack's clip
// count (0: loose clips). The texts are valid during the call.
struct StartUpOutcome {
    uint32_t game;
    const char* format;  // null: no clips found, the plug-in stays idle
    const char* clipFolder;
    uint32_t packClips;
};

// What readThread made of a request it took: the clip opened with a sample rate, it did not
// open (or declares no rate), or, after it opened, the audio channel refused to reserve for it.
enum class ClipOutcome : uint32_t { Opened, Failed, ChannelRefused };

// The dialog's page, after every change of these words. A voice tick of 0xFFFFFFFF: requested,
// its clip not yet open.
struct PageState {
    uint32_t dialogKind;  // 0: no message that advances by itself
    uint32_t charCount;
    uint32_t textStartTick;
    uint32_t textDeadline;
    uint32_t autoAdvanceArmed;
    uint32_t voiceStartTick;
    uint32_t voiceDeadline;
};

// The strip as the frame routine drew it: `rows` rows of `width` pixels (16-bit, the frame
// buffers' format), `rowStride` pixels apart; `landed`: at least one copy reached a frame buffer.
struct StripPicture {
    const uint16_t* pixels;
    uint32_t width;
    uint32_t rowStride;
    uint32_t rows;
    bool landed;
};

void observeStartUp(const StartUpOutcome& outcome);
// A loose clip's path (then `voiceId` is 0) or a pack's voice id, and the volume.
void observeVoiceRequest(const char* clipPath, uint32_t voiceId, int32_t volume);
// `rate`: the clip's sample rate (0 when it failed); `result`: the firmware's error for a refusal.
void observeClipOutcome(ClipOutcome outcome, uint32_t rate, int32_t result);
void observePage(const PageState& page);
void observeStrip(const StripPicture& picture);

}  // namespace parlando::sys
