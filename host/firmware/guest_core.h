// The core the guest's threads run on.
//
// The plug-in's threads run one at a time, and the game's thread waits while they run: every
// firmware call that readies one hands the processor from one host thread to another. Woken on
// another core, a host thread waits for that core to wake up, far longer than the work between
// two hand-overs. So the stand-in keeps them on one core: the core of the thread that starts the
// first plug-in thread (the game's), which is kept there too until the reset. Threads that the
// game's thread starts meanwhile inherit that one core, and busy threads elsewhere in the
// process share it: such a run lets the guest's threads run anywhere (threads.h).
#pragma once

namespace standin::guest_core {

// Called by a thread outside the plug-in that starts a plug-in thread (under the kernel lock).
void keepCaller();
// Called first on the host thread of a plug-in thread.
void enter();
// The caller kept by keepCaller runs where it ran before (part of the threads' reset).
void release();

}  // namespace standin::guest_core
