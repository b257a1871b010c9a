// Sites 2, 3 and 7: a message opens with a script command, switches pages and closes.
#include "core/settings.h"
#include "game/dialog_state.h"
#include "game/hooks.h"
#include "game/supported_games.h"
#include "playback/playback_engine.h"

namespace parlando {
namespace {

constexpr uint32_t SoundVolumeFull = 100;

bool opensAutoMessage(uint32_t command) {
    for (uint32_t code : CommandMessageAuto)
        if (command == code) return true;
    return false;
}

bool opensManualMessage(uint32_t command) {
    for (uint32_t code : CommandMessageManual)
        if (command == code) return true;
    return false;
}

}  // namespace

void clearPageProgress() {
    dialogState.autoAdvanceArmed.set(0);
    // A count of zero makes the next counted character take a new textStartTick. textDeadline
    // keeps its old value, which the text hook replaces before it arms the page again.
    dialogState.charCount.set(0);
    dialogState.voiceStartTick.set(0);
    dialogState.textStartTick.set(0);
    reportPage();
}

void dialogSwitchHookBefore(HookRegisters& registers) {
    // voiceActive still describes the page being left here; the after-part clears it once the
    // sound routine has run.
    const bool muted = settings.DisableDialogSwitchSE.get() != 0 && dialogState.voiceActive.get() != 0;
    registers.gpr[T0] = muted ? 0 : SoundVolumeFull;
    dialogState.textActive.set(0);
    clearPageProgress();
}

void dialogSwitchHookAfter(HookRegisters&) {
    dialogState.voiceActive.set(0);
    if (settings.SkipVoice.get() != 0) stopVoice();
}

void scriptCommandHook(HookRegisters& registers) {
    const uint32_t command = registers.gpr[V1];
    if (opensAutoMessage(command)) {
        // The code itself serves as the non-zero kind that lets the text hooks count characters
        // and arm the page; the manual branch stores 0, which makes them return early.
        dialogState.dialogKind.set(command);
        dialogState.voiceActive.set(0);
        clearPageProgress();
    } else if (opensManualMessage(command)) {
        dialogState.dialogKind.set(0);
        reportPage();
    }
    // Runs for every command, message or not, since the game goes on with this value: 0x55 leaves
    // 0x2A8 + v0.
    registers.gpr[V1] = command * 8 + registers.gpr[V0];
}

void dialogCloseHook(HookRegisters& registers) {
    dialogState.dialogKind.set(0);
    clearPageProgress();
    dialogState.textActive.set(0);
    registers.gpr[V0] = registers.gpr[V0] + registers.gpr[V1];
}

}  // namespace parlando
