// The stand-in's clock: virtual time in nanoseconds from boot, and the wake-ups due in it (the
// audio channel taking a block, a thread's delay).
//
// The audio channel's mixer takes the samples due at a moment before anyone woken then runs.
//
// Time moves on only in advanceClockTo and in a wait of the driving thread for a plug-in
// thread's end, and only while every plug-in thread waits or one computes; it then jumps to the next wake-up,
// hands it out, and waits again until every thread that woke waits once more. So a refill that
// readThread starts always ends before the audio reaches it, and every run of the same script
// gives the same audio at the same times. Wall-clock mode takes the same steps, each one no
// earlier than its time on the real clock since the mode was set.
#include <chrono>
#include <limits>
#include <map>
#include <thread>

#include "firmware/audio_internal.h"
#include "firmware/clock_internal.h"

namespace standin {
namespace {

using scheduler::Lock;
using scheduler::Waiter;
using WallTime = std::chrono::steady_clock::time_point;

constexpr Nanoseconds Never = std::numeric_limits<Nanoseconds>::max();

// Guarded by the kernel lock.
struct ClockState {
    Nanoseconds now = 0;
    ClockMode mode = ClockMode::Virtual;
    Nanoseconds wallAnchorTime = 0;
    WallTime wallAnchor;
    std::multimap<Nanoseconds, Waiter*> wakeUps;
};

ClockState& clockState() {
    static ClockState state;
    return state;
}

Nanoseconds nextWakeUp() {
    const auto& wakeUps = clockState().wakeUps;
    return wakeUps.empty() ? Never : wakeUps.begin()->first;
}

void paceToWallClock(Lock& lock, Nanoseconds time) {
    ClockState& clock = clockState();
    if (clock.mode != ClockMode::WallClock || time <= clock.now) return;
    const WallTime due = clock.wallAnchor + std::chrono::nanoseconds(time - clock.wallAnchorTime);
    lock.unlock();
    std::this_thread::sleep_until(due);
    lock.lock();
}

void moveTo(Lock& lock, Nanoseconds time) {
    paceToWallClock(lock, time);
    ClockState& clock = clockState();
    if (time > clock.now) clock.now = time;
    audio_core::runMixerUntil(clock.now);
    while (!clock.wakeUps.empty() && clock.wakeUps.begin()->first <= clock.now) {
        Waiter* waiter = clock.wakeUps.begin()->second;
        clock.wakeUps.erase(clock.wakeUps.begin());
        scheduler::wake(*waiter, 0);
    }
}

// The caller, outside the plug-in, runs on at `time` once the plug-in's threads give the
// processor up: while one computes, time moves on without it.
void advanceLocked(Lock& lock, Nanoseconds time) {
    for (;;) {
        scheduler::waitQuiescent(lock);
        const Nanoseconds next = nextWakeUp();
        if (next > time) break;
        moveTo(lock, next);
    }
    moveTo(lock, time);
    for (scheduler::waitQuiescent(lock); !scheduler::processorFree(); scheduler::waitQuiescent(lock))
        moveTo(lock, nextWakeUp());
}

}  // namespace

void setClockMode(ClockMode mode) {
    Lock lock = scheduler::lockKernel();
    ClockState& clock = clockState();
    clock.mode = mode;
    clock.wallAnchorTime = clock.now;
    clock.wallAnchor = std::chrono::steady_clock::now();
}

Nanoseconds clockNow() {
    Lock lock = scheduler::lockKernel();
    return clockState().now;
}

void advanceClockTo(Nanoseconds time) {
    Lock lock = scheduler::lockKernel();
    advanceLocked(lock, time);
}

void advanceToNextTick() {
    Lock lock = scheduler::lockKernel();
    advanceLocked(lock, (clockState().now / NanosecondsPerTick + 1) * NanosecondsPerTick);
}

void settleThreads() {
    Lock lock = scheduler::lockKernel();
    scheduler::waitQuiescent(lock);
}

void resetClock() {
    Lock lock = scheduler::lockKernel();
    ClockState& clock = clockState();
    clock.now = 0;
    clock.mode = ClockMode::Virtual;
    clock.wakeUps.clear();
}

namespace clock_core {

Nanoseconds now() { return clockState().now; }

void sleepUntil(Lock& lock, Nanoseconds time, Waiter& waiter) {
    if (time <= clockState().now) return;
    if (scheduler::currentThread() == nullptr) {
        advanceLocked(lock, time);
        return;
    }
    clockState().wakeUps.emplace(time, &waiter);
    scheduler::block(lock, waiter);
}

void compute(Lock& lock, Nanoseconds duration, Waiter& waiter) {
    for (Nanoseconds left = duration; left > 0;) {
        const Nanoseconds started = clockState().now;
        const auto due = clockState().wakeUps.emplace(started + left, &waiter);
        if (scheduler::compute(lock, waiter)) return;
        clockState().wakeUps.erase(due);
        left -= clockState().now - started;
    }
}

void driveUntilWoken(Lock& lock, Waiter& waiter) {
    for (;;) {
        scheduler::waitWokenOrQuiescent(lock, waiter);
        if (waiter.woken) return;
        const Nanoseconds next = nextWakeUp();
        if (next == Never) scheduler::reportDeadlock(waiter.kind);
        moveTo(lock, next);
    }
}

}  // namespace clock_core
}  // namespace standin
