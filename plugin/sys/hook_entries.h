// Where the game's patched code enters the plug-in: one register-level entry per hook site.
// An entry stores the game's registers into a HookRegisters record, runs the site's portable
// handler on it, reloads the registers and resumes the game as the site requires.
#pragma once

#include "sys/guest_memory.h"

namespace parlando::sys {

// Guest address of the entry for hook site `site` (0-9), the target of the patched J or JAL.
GuestAddress hookEntryAddress(int site);

}  // namespace parlando::sys
