/*
 * Holds the dialog page's shared state and the game's tick counter address, and passes snapshots
 * of the page to the observer.
 */
#include "game/dialog_state.h"

#include "sys/observation.h"

namespace parlando {

DialogState dialogState;
SharedWord<uint32_t> tickCounterOffset;
SharedWord<uint32_t> tickCounterAddress;

uint32_t readTick() {
    const uint32_t address = tickCounterAddress.get();
    // Address 0 means no counter is known; the tick then reads 0 and guest memory is not touched.
    return address == 0 ? 0 : sys::loadWord(address);
}

void markVoicePending() {
    if (dialogState.dialogKind.get() == 0) return;
    dialogState.voiceDeadline.set(TickPending);
    dialogState.voiceStartTick.set(TickPending);
    reportPage();
}

void reportPage() {
    sys::observePage({dialogState.dialogKind.get(), dialogState.charCount.get(), dialogState.textStartTick.get(),
                      dialogState.textDeadline.get(), dialogState.autoAdvanceArmed.get(),
                      dialogState.voiceStartTick.get(), dialogState.voiceDeadline.get()});
}

}  // namespace parlando
