// Runs a piece of test code as a thread of the plug-in, so that the stand-in schedules it and
// counts its waits.
#pragma once

#include <functional>

#include "sys/firmware.h"

namespace engine_rig {

using Task = std::function<int()>;

// Creates and starts a thread running `task`, which must outlive it; returns the thread's id.
SceUID startTask(const char* name, Task& task, int priority = 32);

}  // namespace engine_rig
