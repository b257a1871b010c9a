// The engine's threads run on painted stacks: the program is linked with its firmware calls
// wrapped (CMakeLists.txt), so that "readThread" and "soundThread" start on a painted stack of
// their own and every firmware call they make runs on the host thread's stack.
#pragma once

#include <cstddef>

namespace stack_watch {

struct ThreadStack {
    size_t requestedBytes;  // what the plug-in asked the firmware for
    size_t highWaterMark;   // what its own code used of the painted stack
};

// The thread of that name as last created, or zeros while none was.
ThreadStack watchedThread(const char* name);

}  // namespace stack_watch
