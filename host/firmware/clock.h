// The stand-in's clock. Game ticks (30 a second) and audio time advance together.
//
// Virtual mode (tests, the default): time moves on only when the driving thread asks for it
// and every thread of the plug-in is waiting (on an event flag, a mutex, a thread's end or the
// audio channel); so what is heard and when never depends on how the desktop schedules
// threads. Wall-clock mode paces the same steps to real time for a person listening.
// A wait of the driving thread for a plug-in thread's end (module stop) moves time on in the
// same way until that thread has ended.
#pragma once

#include <cstdint>

namespace standin {

using Nanoseconds = int64_t;
inline constexpr Nanoseconds NanosecondsPerSecond = 1'000'000'000;
inline constexpr Nanoseconds NanosecondsPerTick = NanosecondsPerSecond / 30;

enum class ClockMode { Virtual, WallClock };

void setClockMode(ClockMode mode);
Nanoseconds clockNow();

// Called by the driving (game) thread: lets the plug-in's threads run until every one waits,
// then moves time forward to `time`, handing out every audio block and wake-up due on the way.
// The caller is of lower priority than the plug-in's threads: while one of them computes
// (decodes) at `time`, time moves on until it gives the processor up, and only then does the
// call return.
void advanceClockTo(Nanoseconds time);
// The game's wait for its next tick (the vertical blank it paces its frames by): time moves on
// to the next multiple of NanosecondsPerTick as advanceClockTo does. A game held up past it by
// the plug-in's decoding runs its frame late and waits for the tick after: its frames take
// longer while a clip decodes, as on the handheld.
void advanceToNextTick();
// Lets the plug-in's threads run until every one waits; time does not move.
void settleThreads();

// Back to time 0 in virtual mode (part of resetFirmware).
void resetClock();

}  // namespace standin
