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

// Forgets every thread. The plug-in's threads must have ended or never started: a reset while
// one still runs is a fault of the caller and stops the run with a message.
void resetThreads();

}  // namespace standin
