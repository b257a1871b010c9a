// The in-game controls: while a page's text is shown, Square + Right cycles AutoPlay and
// Square + Up / Down raise or lower the volume (by 5 with Triangle). Each change is shown on
// the strip, applied at once and saved to the settings file.
#pragma once

#include <cstdint>

#include "sys/guest_memory.h"

namespace parlando {

// The button word of the previous controller read; only the controller thread touches it.
extern uint32_t prevButtons;

// Run on every controller read, before the automatic advance. A combination fires only when
// the button word changed, so holding it does not repeat; the game still sees every button.
void runButtonCombinations(sys::GuestAddress buttonWord);

void cycleAutoPlay();
void changeVolume(int32_t step);

}  // namespace parlando
