// The dialog on screen, shared without a lock between the hooks and readThread, and the
// game's tick counter (30 ticks a second).
#pragma once

#include <cstdint>

#include "sys/guest_memory.h"
#include "sys/shared_word.h"

namespace parlando {

inline constexpr uint32_t TicksPerSecond = 30;
inline constexpr uint32_t TickPending = 0xFFFFFFFF;  // voice requested, clip not yet opened

struct DialogState {
    SharedWord<uint32_t> dialogKind;
    SharedWord<uint32_t> voiceActive;
    SharedWord<uint32_t> textActive;
    SharedWord<uint32_t> autoAdvanceArmed;
    SharedWord<uint32_t> charCount;
    SharedWord<uint32_t> textStartTick;
    SharedWord<uint32_t> textDeadline;
    SharedWord<uint32_t> voiceStartTick;
    SharedWord<uint32_t> voiceDeadline;
};

extern DialogState dialogState;

// Offset of the counter inside the game structure; stored by the patcher.
extern SharedWord<uint32_t> tickCounterOffset;
// Guest address of the counter, 0 until the tick counter hook has run.
extern SharedWord<uint32_t> tickCounterAddress;

// The counter's value, or 0 while its address is unknown.
uint32_t readTick();

// While a message may advance by itself, its voice counts as requested and not yet opened:
// no page of it advances automatically until the clip opens or fails.
void markVoicePending();

// Tells a watcher the page's words as they are now (sys/observation.h); called after every
// change of the words it reports.
void reportPage();

}  // namespace parlando
