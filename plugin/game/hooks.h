// The hook handlers: portable code run by the site entries on the game's registers. Each keeps
// its site's register contract; only the entry transfers control.
#pragma once

#include "sys/hook_registers.h"

namespace parlando {

// Site 0: a1 = control letter, s0 = its address in the text, s3 = the number parsed before it.
void voiceCodeHook(HookRegisters& registers);
// Site 1: t0 = the text sound's volume.
void textSoundHook(HookRegisters& registers);
// Site 2, around the game's switch sound routine: the before-part sets its volume in t0 and
// clears the page; the after-part ends the page's voice.
void dialogSwitchHookBefore(HookRegisters& registers);
void dialogSwitchHookAfter(HookRegisters& registers);
// Site 3: v1 = command code; leaves v1 = v1 * 8 + v0.
void scriptCommandHook(HookRegisters& registers);
// Site 4: v0 = 0 on the character path, v1 = the byte; continues at the saved branch target on
// the character path; leaves v0 = 0x23.
void textCharacterHook(HookRegisters& registers);
// Site 5: the button word 4 bytes above sp; leaves a0 = a2 = that word, v1 = the byte at sp + 9.
void controllerHook(HookRegisters& registers);
// Site 6: a0 = the game structure holding the tick counter; leaves a1 = 0.
void tickCounterHook(HookRegisters& registers);
// Site 7: leaves v0 = v0 + v1.
void dialogCloseHook(HookRegisters& registers);
// Site 9: continues in the game's frame routine with the game's ra and a0.
void frameHook(HookRegisters& registers);

// The page's progress that the switch, command, close and controller hooks clear together.
void clearPageProgress();

}  // namespace parlando
