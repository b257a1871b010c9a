// Site 5: every controller read of the game; runs the button combinations, then presses Circle
// for the player once a page may advance automatically.
//
// The game takes Circle on two reads in a row as held, not pressed again: a page that may
// advance at the read right after a press (an empty page behind an advanced one) stays armed
// and is pressed one read later.
#include "core/settings.h"
#include "game/controls.h"
#include "game/dialog_state.h"
#include "game/hooks.h"
#include "game/supported_games.h"
#include "sys/guest_memory.h"

namespace parlando {
namespace {

constexpr uint32_t ButtonWordOffset = 4;  // in the game's controller record on its stack
constexpr uint32_t RecordByteOffset = 9;

bool pressedLastRead = false;  // the controller hook's own: only the game's reading thread runs it

// True when it added Circle.
bool autoAdvance(sys::GuestAddress buttonWord) {
    if (dialogState.autoAdvanceArmed.get() == 0 || pressedLastRead) return false;
    const uint32_t now = readTick();
    if (now < dialogState.voiceDeadline.get() || now < dialogState.textDeadline.get()) return false;
    const bool voiced = dialogState.voiceStartTick.get() != 0;
    clearPageProgress();
    const int32_t autoPlay = settings.AutoPlay.get();
    if ((voiced && autoPlay != AutoPlayOff) || (!voiced && autoPlay == AutoPlayAll)) {
        sys::storeWord(buttonWord, sys::loadWord(buttonWord) | ButtonCircle);
        return true;
    }
    return false;
}

}  // namespace

void controllerHook(HookRegisters& registers) {
    const sys::GuestAddress record = registers.gpr[Sp];
    const sys::GuestAddress buttonWord = record + ButtonWordOffset;
    runButtonCombinations(buttonWord);
    pressedLastRead = autoAdvance(buttonWord);
    registers.gpr[A0] = sys::loadWord(buttonWord);
    registers.gpr[A2] = registers.gpr[A0];
    registers.gpr[V1] = sys::loadByte(record + RecordByteOffset);
}

}  // namespace parlando
