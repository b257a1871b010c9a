// What the engine made of the voice requests, as readThread does it: the game stand-in wraps the
// request template's decoder init routine, so every request readThread takes, every clip it
// opens and every open that fails is counted when it happens.
#pragma once

#include <cstdint>

namespace game {

struct ClipCounts {
    uint64_t taken;   // requests readThread took (it called the init routine)
    uint64_t opened;  // clips that opened with a sample rate
    uint64_t failed;  // opens that failed, or clips that declare no rate
};

// Wraps the template's init routine unless it is wrapped already; call once start-up set it.
void watchClipRequests();
ClipCounts clipCounts();

}  // namespace game
