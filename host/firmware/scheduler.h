// The stand-in's scheduler, shared by the thread, event flag, mutex, audio and clock calls.
//
// One lock guards every kernel object and the clock. The plug-in's threads are real threads,
// but they run one at a time, as on the handheld's single CPU: a thread holds the CPU from the
// moment it is dispatched until it waits in a firmware call or ends, or, while it computes
// (decodes), until a thread of higher priority becomes ready; the next ready thread (lowest
// priority number first, then in the order they became ready) runs then. Threads the
// plug-in did not create (the game's, the loader's, a test's) are outside this; they count as
// lower in priority than the plug-in's: a call of theirs that readies a plug-in thread returns
// only once every plug-in thread waits again, as it would on the handheld once the game's
// thread got the CPU back.
//
// Handing the CPU over wakes only the host thread that gets it (each plug-in thread waits on a
// condition of its own); threads outside the plug-in share one condition, signalled when their
// wait ends or every plug-in thread waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/object_pool.h"
#include "firmware/threads.h"
#include "sys/firmware.h"

namespace standin::scheduler {

struct KernelThread;

// One thread's wait in a firmware call; filled by the call that ends the wait.
struct Waiter {
    const char* kind = "";  // what is waited for: "event flag", "mutex", "thread end", "audio", "delay"
    SceUID object = -1;
    uint32_t bits = 0;
    KernelThread* thread = nullptr;  // null for a thread outside the plug-in
    bool woken = false;
    int result = 0;
    uint32_t pattern = 0;
};

struct KernelThread : object_pool::Object {
    static constexpr object_pool::Kind PoolKind = object_pool::Kind::Thread;

    SceUID id;
    std::string name;
    SceKernelThreadEntry entry;
    int priority;
    int stackSize;
    SceUInt attributes;
    ThreadState state = ThreadState::Dormant;
    int exitStatus;
    const Waiter* waiting = nullptr;
    std::vector<Waiter*> endWaiters;
    uint64_t readySince = 0;
    bool computing = false;  // keeps the CPU while the clock runs on (decoding)
    bool preempted = false;  // computing, and a thread of higher priority became ready
    std::condition_variable turn;  // signalled when it gets the CPU, or its computing ends or is preempted
};

using Lock = std::unique_lock<std::mutex>;

// Every firmware call starts here. With a varied order (threads.h) a plug-in thread may lose
// the CPU to another ready thread at this point.
Lock lockKernel();

// The plug-in thread running on this host thread, or null.
KernelThread* currentThread();
void bindCurrentThread(KernelThread* thread);

// Blocks the caller until `waiter` is woken and, for a plug-in thread, until it holds the CPU
// again. A plug-in thread gives the CPU away while it waits.
void block(Lock& lock, Waiter& waiter);
// Ends a wait with `result`; a plug-in thread becomes ready.
void wake(Waiter& waiter, int result);
// The running plug-in thread keeps the CPU, and nothing else of the plug-in runs, until the
// clock wakes `waiter` (it counts as waiting for the clock to move on); true then. A thread of
// higher priority that becomes ready meanwhile takes the CPU, as the handheld's kernel hands it
// over at the interrupt that readied it: false, once the computing thread has it back.
bool compute(Lock& lock, Waiter& waiter);
// A started thread joins the ready threads; its host thread then waits for the CPU.
void makeReady(KernelThread* thread);
void waitForCpu(Lock& lock, KernelThread* thread);
// The running thread ended: the CPU goes to the next ready thread.
void releaseCpu(KernelThread* thread);
// At the end of a call that may have readied plug-in threads: a caller outside the plug-in
// waits until all of them wait again.
void yieldToPluginThreads(Lock& lock);

// No plug-in thread can run before time moves on: each one waits, is dormant or has ended, or
// the one holding the CPU computes.
bool quiescent();
void waitQuiescent(Lock& lock);
// No plug-in thread holds the CPU or waits for it: a thread outside the plug-in may run.
bool processorFree();
// For a caller outside the plug-in: waits until `waiter` is woken or the plug-in is quiescent.
void waitWokenOrQuiescent(Lock& lock, const Waiter& waiter);

// An ending thread gives up the mutexes it holds (mutexes.cpp; under the lock).
void releaseMutexesHeldBy(std::thread::id owner);

// One line per plug-in thread: name, state and what it waits for (threads.cpp; under the lock).
std::string describePluginThreads();
// The plug-in's threads can never move again: prints what each waits for and stops the run.
[[noreturn]] void reportDeadlock(const char* waitingCaller);

void resetScheduler();

}  // namespace standin::scheduler
