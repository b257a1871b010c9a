// The stand-in's threads, as tests and parlando-host see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/firmware.h"

namespace standin {

enum class ThreadState { Dormant, Ready, Running, Waiting, Ended };

struct ThreadInfo {
    SceUID id;
    std::string name;
    int priority;
    int stackSize;  // as rounded by the firmware
    ThreadState state;
    std::string waitingFor;  // e.g. "event flag 1 bits 0x800", empty unless waiting
};

// The threads the plug-in created and has not deleted, in the order of their ids.
std::vector<ThreadInfo> pluginThreads();

// Seeded variation of the order in which the plug-in's threads run: at every firmware call the
// caller may give the CPU away, and any ready thread may be the next to run. The same seed and
// the same calls from outside the plug-in give the same order. Until then (and after a reset)
// the order is fixed: the highest priority first, then the first to be ready.
void varyThreadOrder(uint32_t seed);
void keepThreadOrder();

// Whether the plug-in's threads and the game's thread that starts them run on one core (the
// default; guest_core.h), from the next start of a thread on; kept across resets. A run whose
// game thread shares the processor with busy threads of its own (video encoding) gains nothing
// by it and lets them run anywhere.
void keepGuestThreadsOnOneCore(bool keep);

// Forgets every thread. The plug-in's threads must have ended or never started: a reset while
// one still runs is a fault of the caller and stops the run with a message.
void resetThreads();

}  // namespace standin
