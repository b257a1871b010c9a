// Sites 6 and 9: the game's tick counter and its once-a-frame routine.
#include "game/dialog_state.h"
#include "game/hook_table.h"
#include "game/hooks.h"
#include "game/info_overlay.h"

namespace parlando {

void tickCounterHook(HookRegisters& registers) {
    tickCounterAddress.set(registers.gpr[A0] + tickCounterOffset.get());
    registers.gpr[A1] = 0;
}

// The entry goes on into the game's routine with the game's own ra, as if the game had called it.
void frameHook(HookRegisters& registers) {
    if (infoOverlay.visible.get() != 0) drawOverlay();
    registers.continueAddress = frameRoutine.get();
}

}  // namespace parlando
