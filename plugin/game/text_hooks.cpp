// Sites 1 and 4: the text routine's sound and its characters and control bytes.
#include "core/settings.h"
#include "game/dialog_state.h"
#include "game/hook_table.h"
#include "game/hooks.h"
#include "game/supported_games.h"

namespace parlando {
namespace {

constexpr uint32_t SoundVolumeFull = 100;
constexpr uint32_t CharacterPathMark = 0x23;  // what the replaced branch's delay slot left in v0
constexpr uint8_t VoiceCodeStart = '#';

uint32_t textDeadlineFrom(uint32_t startTick, uint32_t characters) {
    const auto perCharacter = uint32_t(settings.WaitTimePerChar.get());
    const auto page = uint32_t(settings.WaitTimeDialog.get());
    return startTick + (perCharacter * characters + page) * TicksPerSecond / 1000;
}

void countCharacter(uint8_t byte) {
    if (dialogState.dialogKind.get() == 0 || byte == VoiceCodeStart) return;
    const uint32_t counted = dialogState.charCount.get();
    if (counted == 0) {
        dialogState.textStartTick.set(readTick());
        dialogState.textActive.set(1);
    }
    dialogState.charCount.set(counted + 1);
    reportPage();
}

// The deadline is stored before the page is armed, so a reader that sees it armed has it.
void reachControlByte(uint8_t byte) {
    if (dialogState.dialogKind.get() == 0 || byte != PageEndByte) return;
    dialogState.textDeadline.set(textDeadlineFrom(dialogState.textStartTick.get(), dialogState.charCount.get()));
    dialogState.autoAdvanceArmed.set(1);
    reportPage();
}

}  // namespace

void textSoundHook(HookRegisters& registers) {
    const bool muted = settings.DisableDialogTextSE.get() != 0 && dialogState.voiceActive.get() != 0;
    registers.gpr[T0] = muted ? 0 : SoundVolumeFull;
}

void textCharacterHook(HookRegisters& registers) {
    const auto byte = uint8_t(registers.gpr[V1]);
    if (registers.gpr[V0] == 0) {
        countCharacter(byte);
        registers.continueAddress = textCharacterBranchTarget.get();
    } else {
        reachControlByte(byte);
    }
    registers.gpr[V0] = CharacterPathMark;
}

}  // namespace parlando
