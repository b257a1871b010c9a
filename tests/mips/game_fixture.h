// The games' code stand-in of game_fixture.S, run on the emulated processor.
#pragma once

#include <cstdint>

extern "C" {

// Pieces of game code: address, word count, words; a zero address ends the list.
extern const uint32_t gameCodeZero[];
extern const uint32_t gameCodeAo[];

// Enters the game at `address` with every register from `before` (k0 and k1 excepted) and
// returns once the game jumps out, with every register as the game left it in `after`;
// after[26] (k0) is 1 where site 4's branch was taken, 0 otherwise.
void gameCodeRun(const uint32_t* before, uint32_t* after, uint32_t address);

// The registers the game's routine at site 2, 8 or 9 was entered with; slot 26 (k0) holds the
// site number of the routine, and stays as the test left it when no routine ran.
extern uint32_t gameRoutineEntry[32];

}  // extern "C"
