// Rewrites the hook sites of the running game, once, during start-up.
#pragma once

#include <cstdint>

#include "sys/guest_memory.h"
#include "sys/shared_word.h"

namespace parlando {

// Patches the word at `site` (and the words after it where the flags say so) as `flags`
// direct, with `word` the handler word: the J/JAL target, the stored word or the copy source.
void patchSite(uint32_t flags, uint32_t word, SharedWord<uint32_t>* saveSlot, sys::GuestAddress site);

// Stores the game's tick counter offset, patches every site the game has (site 8 only with
// DisableOriginalVoice) in order 0 to 9, then prepares the voice request template.
bool installPatches();

}  // namespace parlando
