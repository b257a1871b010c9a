// The stand-in's event flags, as tests see them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sys/firmware.h"

namespace standin {

struct EventFlagInfo {
    SceUID id;
    std::string name;
    int attributes;
    uint32_t pattern;
    size_t waiters;
};

// Every event flag that exists, in the order of their ids.
std::vector<EventFlagInfo> eventFlags();

// Called by sceKernelSetEventFlag in the setting thread, before the bits are set. Tests use it
// to act at a chosen moment of a thread's work, as a game thread that runs in between would.
using EventFlagSetObserver = std::function<void(SceUID flag, uint32_t bits)>;
void observeEventFlagSets(EventFlagSetObserver observer);

void resetEventFlags();  // deletes every flag and the observer

}  // namespace standin
