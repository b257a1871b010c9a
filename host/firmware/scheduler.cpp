#include "scheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

namespace standin::scheduler {
namespace {

struct SchedulerState {
    std::mutex lock;
    std::condition_variable changed;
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
        return a->priority != b->priority ? a->priority < b->priority : a->readySince < b->readySince;
    });
}

void dispatch() {
    SchedulerState& s = state();
    if (s.running != nullptr || s.ready.empty()) return;
    const auto next = nextToRun(s);
    s.running = *next;
    s.ready.erase(next);
    s.running->state = ThreadState::Running;
}

}  // namespace

Lock lockKernel() {
    Lock lock(state().lock);
    SchedulerState& s = state();
    KernelThread* const self = boundThread;
    if (!s.variedOrder || self == nullptr || s.running != self || ((*s.variedOrder)() & 1) == 0) return lock;
    s.running = nullptr;
    makeReady(self);
    waitForCpu(lock, self);
    return lock;
}

std::condition_variable& kernelChanged() { return state().changed; }

KernelThread* currentThread() { return boundThread; }

void bindCurrentThread(KernelThread* thread) { boundThread = thread; }

void block(Lock& lock, Waiter& waiter) {
    KernelThread* const self = boundThread;
    waiter.thread = self;
    if (self != nullptr) {
        self->state = ThreadState::Waiting;
        self->waiting = &waiter;
        if (state().running == self) state().running = nullptr;
        dispatch();
    }
    state().changed.notify_all();
    state().changed.wait(lock, [&] { return waiter.woken && (self == nullptr || state().running == self); });
    if (self != nullptr) self->waiting = nullptr;
}

void compute(Lock& lock, Waiter& waiter) {
    KernelThread* const self = boundThread;
    waiter.thread = self;
    self->computing = true;
    self->waiting = &waiter;
    state().changed.notify_all();
    state().changed.wait(lock, [&] { return waiter.woken; });
    self->waiting = nullptr;
}

// A computing thread still holds the CPU: it goes on at once.
void wake(Waiter& waiter, int result) {
    waiter.woken = true;
    waiter.result = result;
    if (waiter.thread != nullptr && waiter.thread->computing)
        waiter.thread->computing = false;
    else if (waiter.thread != nullptr)
        makeReady(waiter.thread);
    state().changed.notify_all();
}

void makeReady(KernelThread* thread) {
    thread->state = ThreadState::Ready;
    thread->readySince = ++state().readyOrder;
    state().ready.push_back(thread);
    dispatch();
    state().changed.notify_all();
}

void waitForCpu(Lock& lock, KernelThread* thread) {
    state().changed.wait(lock, [&] { return state().running == thread; });
}

void releaseCpu(KernelThread* thread) {
    if (state().running == thread) state().running = nullptr;
    dispatch();
    state().changed.notify_all();
}

void yieldToPluginThreads(Lock& lock) {
    if (boundThread == nullptr) waitQuiescent(lock);
}

bool quiescent() {
    const SchedulerState& s = state();
    return s.running == nullptr ? s.ready.empty() : s.running->computing;
}

void waitQuiescent(Lock& lock) { state().changed.wait(lock, quiescent); }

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
    scheduler::Lock lock(scheduler::state().lock);
    scheduler::state().variedOrder.emplace(seed);
}

void keepThreadOrder() {
    scheduler::Lock lock(scheduler::state().lock);
    scheduler::state().variedOrder.reset();
}

}  // namespace standin
