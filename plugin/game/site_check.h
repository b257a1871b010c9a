// Whether a module is the game the hook table was made for: before anything is written, every
// site must hold the kind of instruction its patch replaces, so that an updated or an already
// patched game, or some other module, is left as it is.
#pragma once

#include <cstdint>

#include "core/game_context.h"

namespace parlando {

// True when each of the game's sites, with the word after it, lies in [gameBase, moduleEnd) and
// holds what its patch kind expects: a J or JAL where the replaced target is kept, a conditional
// branch where the branch's target is kept, and, where the hook only stands in for the
// instruction, one that transfers no control. A stored word replaces whatever is there.
bool sitesMatchPatchKinds(Game game, uint32_t gameBase, uint32_t moduleEnd);

}  // namespace parlando
