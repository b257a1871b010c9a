/*
 * Keeps one routine pointer, null until set; pauseSetup reads it afresh, so a null stops the
 * calls.
 */
#include "sys/psp/runtime/setup_pause.h"

#include "sys/setup_pause.h"

namespace parlando {
namespace {

sys::SetupPause currentPause = nullptr;

}  // namespace

void sys::setSetupPause(SetupPause pause) { currentPause = pause; }

void runtime::pauseSetup() {
    if (currentPause != nullptr) currentPause();
}

}  // namespace parlando
