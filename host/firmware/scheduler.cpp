/*
 * Passes one CPU among the plug-in's threads by means of a mutex, a `running` pointer and a ready
 * list. A thread that waits clears `running` and dispatches, which signals the chosen thread's own
 * condition; waking a thread puts it back in the list. Sleepers test their predicates against this
 * state, so it changes only under the lock. Host threads with no bound record bypass the list and
 * sleep on the shared condition.
 */
#include "firmware/scheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

namespace standin::scheduler {
namespace {

struct SchedulerState {
    std::mutex lock;
    std::condition_variable outside;  // for the threads outside the plug-in
    KernelThread* running = nullptr;
    std::vector<KernelThread*> ready;
    uint64_t readyOrder = 0;
    std::optional<std::mt19937> variedOrder;
};

SchedulerState& state() {
    static SchedulerState scheduler;
    return scheduler;
}

thread_local KernelThread* boundThread = nullptr;

// With a varied order any ready thread may run next, whatever its priority: on the handheld the
// times that reading and decoding take make any of them the one that is ready first.
std::vector<KernelThread*>::iterator nextToRun(SchedulerState& s) {
    if (s.variedOrder) return s.ready.begin() + std::ptrdiff_t((*s.variedOrder)() % s.ready.size());
    return std::min_element(s.ready.begin(), s.ready.end(), [](const KernelThread* a, const KernelThread* b) {
        // Of priority 20 stamped 5, priority 16 stamped 9 and priority 16 stamped 7, the last is
        // chosen.
        return a->priority != b->priority ? a->priority < b->priority : a->readySince < b->readySince;
    });
}

void dispatch() {
    SchedulerState& s = state();
    // Does nothing while `running` is set, so whoever gives the CPU up must clear it first. The
    // empty check also protects the choice below, which needs at least one entry.
    if (s.running != nullptr || s.ready.empty()) return;
    const auto next = nextToRun(s);
    s.running = *next;
    s.ready.erase(next);
    s.running->state = ThreadState::Running;
    s.running->turn.notify_one();
}

void notifyOutsideIfQuiescent() {
    if (quiescent()) state().outside.notify_all();
}

}  // namespace

Lock lockKernel() {
    Lock lock(state().lock);
    SchedulerState& s = state();
    KernelThread* const self = boundThread;
    // A number is drawn only when the caller is the running plug-in thread, so calls from outside
    // leave the sequence alone. On an odd draw the caller queues itself and may be picked again at
    // once.
    if (!s.variedOrder || self == nullptr || s.running != self || ((*s.variedOrder)() & 1) == 0) return lock;
    s.running = nullptr;
    makeReady(self);
    waitForCpu(lock, self);
    return lock;
}

KernelThread* currentThread() { return boundThread; }

void bindCurrentThread(KernelThread* thread) { boundThread = thread; }

void block(Lock& lock, Waiter& waiter) {
    KernelThread* const self = boundThread;
    waiter.thread = self;
    if (self == nullptr) {
        state().outside.wait(lock, [&] { return waiter.woken; });
        return;
    }
    self->state = ThreadState::Waiting;
    self->waiting = &waiter;
    if (state().running == self) state().running = nullptr;
    dispatch();
    notifyOutsideIfQuiescent();
    // Being woken only makes the thread ready; another may hold the CPU, so both conditions are
    // needed.
    self->turn.wait(lock, [&] { return waiter.woken && state().running == self; });
    self->waiting = nullptr;
}

bool compute(Lock& lock, Waiter& waiter) {
    KernelThread* const self = boundThread;
    waiter.thread = self;
    self->computing = true;
    self->waiting = &waiter;
    notifyOutsideIfQuiescent();
    self->turn.wait(lock, [&] { return waiter.woken || self->preempted; });
    self->waiting = nullptr;
    self->preempted = false;
    // If the wait ended as well as a preemption being asked for, the ended wait wins: the thread
    // returns still holding the CPU.
    if (waiter.woken) return true;
    self->computing = false;
    state().running = nullptr;
    makeReady(self);
    waitForCpu(lock, self);
    return false;
}

// A computing thread still holds the CPU: it goes on at once.
void wake(Waiter& waiter, int result) {
    waiter.woken = true;
    waiter.result = result;
    KernelThread* const thread = waiter.thread;
    if (thread == nullptr) {
        state().outside.notify_all();
    } else if (thread->computing) {
        thread->computing = false;
        thread->turn.notify_one();
    } else {
        makeReady(thread);
    }
}

void makeReady(KernelThread* thread) {
    thread->state = ThreadState::Ready;
    thread->readySince = ++state().readyOrder;
    state().ready.push_back(thread);
    KernelThread* const running = state().running;
    // Priority 31 preempts a computing thread of 32, an equal 32 does not. The flag only asks:
    // `running` stays set, so the dispatch below does nothing until `compute` gives the CPU up.
    if (running != nullptr && running->computing && thread->priority < running->priority) {
        running->preempted = true;
        running->turn.notify_one();
    }
    dispatch();
}

void waitForCpu(Lock& lock, KernelThread* thread) {
    thread->turn.wait(lock, [&] { return state().running == thread; });
}

void releaseCpu(KernelThread* thread) {
    if (state().running == thread) state().running = nullptr;
    dispatch();
    notifyOutsideIfQuiescent();
}

void yieldToPluginThreads(Lock& lock) {
    if (boundThread == nullptr) waitQuiescent(lock);
}

bool quiescent() {
    const SchedulerState& s = state();
    // A preempted thread does not count as quiet, because it is about to hand the CPU over.
    return s.running == nullptr ? s.ready.empty() : s.running->computing && !s.running->preempted;
}

void waitQuiescent(Lock& lock) { state().outside.wait(lock, quiescent); }

// Stricter than `quiescent`: a computing thread still occupies the processor.
bool processorFree() { return state().running == nullptr && state().ready.empty(); }

void waitWokenOrQuiescent(Lock& lock, const Waiter& waiter) {
    state().outside.wait(lock, [&] { return waiter.woken || quiescent(); });
}

void reportDeadlock(const char* waitingCaller) {
    std::fprintf(stderr, "firmware stand-in: deadlock: %s waits, and no plug-in thread can ever run again:\n%s",
                 waitingCaller, describePluginThreads().c_str());
    std::abort();
}

void resetScheduler() {
    state().running = nullptr;
    state().ready.clear();
    state().variedOrder.reset();
}

}  // namespace standin::scheduler

namespace standin {

void varyThreadOrder(uint32_t seed) {
    // Takes the mutex directly, since `lockKernel` could make a plug-in caller give up the CPU
    // here.
    scheduler::Lock lock(scheduler::state().lock);
    scheduler::state().variedOrder.emplace(seed);
}

void keepThreadOrder() {
    scheduler::Lock lock(scheduler::state().lock);
    scheduler::state().variedOrder.reset();
}

}  // namespace standin
