/*
 * Turns button combinations seen in the game's controller word into changes of AutoPlay and
 * volume. runButtonCombinations detects them and calls cycleAutoPlay or changeVolume, which update
 * the shared settings, build a message in one common buffer, show it and rewrite the settings
 * file. That buffer has no lock, so the two must not run at the same time.
 */
#include "game/controls.h"

#include <cstring>

#include "core/settings.h"
#include "game/dialog_state.h"
#include "game/info_overlay.h"
#include "game/supported_games.h"
#include "playback/playback_engine.h"

namespace parlando {

uint32_t prevButtons = 0;

namespace {

constexpr const char* AutoPlayNames[AutoPlayAll + 1] = {"Off", "Voice", "All"};
constexpr int32_t VolumeFineStep = 1;
constexpr int32_t VolumeCoarseStep = 5;

// The longest text, "AutoPlay: Voice", takes 16 bytes with its terminator.
char messageText[32];

// Other buttons may be down as well, which lets Triangle join a volume combination.
bool held(uint32_t buttons, uint32_t combination) { return (buttons & combination) == combination; }

// Returns the position of the terminator it wrote, so that the next append overwrites it and the
// calls can be nested.
char* appendText(char* out, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length + 1);
    return out + length;
}

// Decimal digits without sign or padding.
void appendDecimal(char* out, uint32_t value) {
    char digits[10];
    uint32_t count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0) *out++ = digits[--count];
    *out = 0;
}

}  // namespace

void runButtonCombinations(sys::GuestAddress buttonWord) {
    uint32_t buttons = sys::loadWord(buttonWord);
    // Any change of the word counts: adding Triangle while Square and Up stay down fires again,
    // this time with a step of 5. The word is remembered even while no text is shown, so a
    // combination already held when a page appears waits for the next change.
    if (buttons != prevButtons && dialogState.textActive.get() != 0) {
        if (held(buttons, ButtonSquare | ButtonRight)) {
            cycleAutoPlay();
            buttons = sys::loadWord(buttonWord);
        }
        const int32_t step = held(buttons, ButtonTriangle) ? VolumeCoarseStep : VolumeFineStep;
        if (held(buttons, ButtonSquare | ButtonUp)) {
            changeVolume(step);
            buttons = sys::loadWord(buttonWord);
        } else if (held(buttons, ButtonSquare | ButtonDown)) {
            changeVolume(-step);
            buttons = sys::loadWord(buttonWord);
        }
    }
    prevButtons = buttons;
}

void cycleAutoPlay() {
    const int32_t current = settings.AutoPlay.get();
    // Steps 0, 1, 2 and back to 0. A value outside that range also becomes 0, which keeps the
    // index into AutoPlayNames valid.
    const int32_t next = current >= AutoPlayAll || current < 0 ? AutoPlayOff : current + 1;
    settings.AutoPlay.set(next);
    appendText(appendText(messageText, "AutoPlay: "), AutoPlayNames[next]);
    showOverlayText(OverlayMessageTicks, messageText);
    writeSettings(&settings, settingsPath());
}

void changeVolume(int32_t step) {
    int32_t volume = settings.Volume.get() + step;
    // Clamped before it is stored, shown or passed to the engine: 98 with a step of 5 gives 100.
    if (volume < 0) volume = 0;
    if (volume > VolumeMax) volume = VolumeMax;
    settings.Volume.set(volume);
    appendDecimal(appendText(messageText, "Volume: "), uint32_t(volume));
    showOverlayText(OverlayMessageTicks, messageText);
    setVoiceVolume(volume);
    writeSettings(&settings, settingsPath());
}

}  // namespace parlando
