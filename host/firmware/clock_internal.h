// What the firmware calls need of the clock; every function here is called under the kernel lock.
#pragma once

#include "firmware/clock.h"
#include "firmware/scheduler.h"

namespace standin::clock_core {

Nanoseconds now();

// Waits until the clock reaches `time`. A plug-in thread waits for the driving thread to move
// time on; a caller outside the plug-in moves it on itself, as advanceClockTo does.
void sleepUntil(scheduler::Lock& lock, Nanoseconds time, scheduler::Waiter& waiter);

// The calling plug-in thread computes for `duration`: it keeps the CPU while the clock runs on,
// but for the stretches a thread of higher priority takes it.
void compute(scheduler::Lock& lock, Nanoseconds duration, scheduler::Waiter& waiter);

// For a caller outside the plug-in whose wait only the plug-in's threads can end (a thread's
// end): lets them run, and whenever all of them wait, moves time on to the next wake-up.
void driveUntilWoken(scheduler::Lock& lock, scheduler::Waiter& waiter);

}  // namespace standin::clock_core
