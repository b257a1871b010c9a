// ThreadManForUser, threads: sceKernelCreateThread, sceKernelStartThread, sceKernelDeleteThread,
// sceKernelWaitThreadEnd, sceKernelExitDeleteThread, sceKernelDelayThread, sceKernelGetSystemTimeLow.
//
// Behaviour kept from the handheld: creating needs a name (0x80020001) and an entry
// (0x800200D3), a priority from 0x08 to 0x77 (0x80020193) and a stack of at least 0x200 bytes
// (0x80020194), rounded up to 0x100; a new thread is dormant, with exit status 0x800201A2.
// Starting: id 0 gives 0x80020197, an unknown id 0x80020198, a thread that is not dormant
// 0x800201A4, a negative length 0x800200D3; the argument block is copied and the entry gets
// its length and the copy (0 and null without one); the entry's return value becomes the exit
// status. Waiting for a thread's end returns its exit status, at once for a dormant or ended
// thread; id 0 or the caller itself gives 0x80020197, an unknown id 0x80020198. Deleting takes
// a dormant or ended thread only (else 0x800201A4). Exit-and-delete ends and removes the
// caller. A thread that ends gives up the mutexes it holds.
//
// The stand-in: ids come from the kernel's one pool (object_pool.h), a thread's from 1. Each
// started thread runs on a host thread of its own, one plug-in thread at a time (scheduler.h),
// all of them on one core with the thread that started the first (guest_core.h); the priority
// orders the ready threads, and a plug-in thread is preempted only while it computes (decodes),
// by a thread of higher priority (in a varied order, one may give the CPU away at any firmware
// call too). A thread that exits and deletes itself is unwound back to its host thread through
// the plug-in's frames, which need unwind tables (the desktop compilers emit them by default).
// No stack memory is set aside. Timeouts are not modelled: the plug-in waits without limit. The
// delay and the system time count in the stand-in's clock.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "firmware/clock_internal.h"
#include "firmware/faults.h"
#include "firmware/guest_core.h"
#include "firmware/kernel_errors.h"
#include "firmware/threads.h"

namespace standin {
namespace {

using scheduler::KernelThread;
using scheduler::Lock;
using scheduler::Waiter;

constexpr int ErrorIllegalPriority = int(0x80020193);
constexpr int ErrorIllegalStackSize = int(0x80020194);
constexpr int ErrorIllegalThread = int(0x80020197);
constexpr int ErrorUnknownThread = int(0x80020198);
constexpr int ErrorNotDormant = int(0x800201A4);
constexpr int ErrorDormant = int(0x800201A2);
constexpr int ErrorIllegalAddress = int(0x800200D3);

constexpr int LowestPriority = 0x77;
constexpr int HighestPriority = 0x08;
constexpr int MinimumStack = 0x200;
constexpr int StackGranule = 0x100;

// Thread calls take 0 for the caller.
constexpr SceUID LowestThreadId = 1;

// Thrown by sceKernelExitDeleteThread through the thread's own frames back to its host thread.
struct ThreadExit {};

KernelThread* find(SceUID id) { return object_pool::find<KernelThread>(id); }

void endThread(KernelThread* thread, int status, bool removeIt) {
    thread->state = ThreadState::Ended;
    thread->exitStatus = status;
    for (Waiter* waiter : thread->endWaiters) scheduler::wake(*waiter, status);
    thread->endWaiters.clear();
    scheduler::releaseMutexesHeldBy(std::this_thread::get_id());
    scheduler::releaseCpu(thread);
    if (removeIt) object_pool::remove(thread->id);
}

void runThread(KernelThread* thread, SceKernelThreadEntry entry, std::vector<uint8_t> arguments) {
    guest_core::enter();
    scheduler::bindCurrentThread(thread);
    {
        Lock lock = scheduler::lockKernel();
        scheduler::waitForCpu(lock, thread);
    }
    int status = 0;
    try {
        status = entry(SceSize(arguments.size()), arguments.empty() ? nullptr : arguments.data());
    } catch (const ThreadExit&) {
        return;
    }
    Lock lock = scheduler::lockKernel();
    endThread(thread, status, false);
    scheduler::bindCurrentThread(nullptr);
}

const char* stateName(ThreadState state) {
    switch (state) {
        case ThreadState::Dormant: return "dormant";
        case ThreadState::Ready: return "ready";
        case ThreadState::Running: return "running";
        case ThreadState::Waiting: return "waiting";
        case ThreadState::Ended: return "ended";
    }
    return "?";
}

std::string waitDescription(const KernelThread& thread) {
    if (thread.waiting == nullptr) return "";
    std::ostringstream text;
    text << thread.waiting->kind;
    if (thread.waiting->object >= 0) text << " " << thread.waiting->object;
    if (thread.waiting->bits != 0) text << " bits 0x" << std::hex << thread.waiting->bits;
    return text.str();
}

}  // namespace

std::vector<ThreadInfo> pluginThreads() {
    Lock lock = scheduler::lockKernel();
    std::vector<ThreadInfo> list;
    for (const auto& [id, thread] : object_pool::all<KernelThread>())
        list.push_back({id, thread->name, thread->priority, thread->stackSize, thread->state, waitDescription(*thread)});
    return list;
}

void resetThreads() {
    Lock lock = scheduler::lockKernel();
    for (const auto& [id, thread] : object_pool::all<KernelThread>()) {
        if (thread->state == ThreadState::Dormant || thread->state == ThreadState::Ended) continue;
        std::fprintf(stderr, "firmware stand-in: reset while plug-in threads still run:\n%s",
                     scheduler::describePluginThreads().c_str());
        std::abort();
    }
    object_pool::removeAll(object_pool::Kind::Thread);
    scheduler::resetScheduler();
    guest_core::release();
}

namespace scheduler {

std::string describePluginThreads() {
    std::ostringstream text;
    for (const auto& [id, thread] : object_pool::all<KernelThread>()) {
        text << "  " << thread->name << " (" << id << "): " << stateName(thread->state);
        if (thread->waiting != nullptr) text << " on " << waitDescription(*thread);
        text << "\n";
    }
    return text.str();
}

}  // namespace scheduler
}  // namespace standin

using namespace standin;

extern "C" SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int priority, int stackSize,
                                        SceUInt attributes, void*) {
    Lock lock = scheduler::lockKernel();
    if (name == nullptr) return ErrorIllegalArgument;
    if (entry == nullptr) return ErrorIllegalAddress;
    if (priority < HighestPriority || priority > LowestPriority) return ErrorIllegalPriority;
    if (stackSize < MinimumStack) return ErrorIllegalStackSize;
    if (shouldFail(FaultCall::CreateThread)) return ErrorNoKernelMemory;
    auto thread = std::make_unique<KernelThread>();
    thread->name = name;
    thread->entry = entry;
    thread->priority = priority;
    thread->stackSize = (stackSize + StackGranule - 1) / StackGranule * StackGranule;
    thread->attributes = attributes;
    thread->exitStatus = ErrorDormant;
    KernelThread* const created = thread.get();
    created->id = object_pool::add(std::move(thread), LowestThreadId);
    return created->id;
}

extern "C" int sceKernelStartThread(SceUID id, SceSize argumentLength, void* argumentBlock) {
    Lock lock = scheduler::lockKernel();
    if (id == 0) return ErrorIllegalThread;
    KernelThread* thread = find(id);
    if (thread == nullptr) return ErrorUnknownThread;
    if (thread->state != ThreadState::Dormant) return ErrorNotDormant;
    if (int(argumentLength) < 0) return ErrorIllegalAddress;
    if (shouldFail(FaultCall::StartThread)) return ErrorNoKernelMemory;
    std::vector<uint8_t> arguments;
    if (argumentBlock != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(argumentBlock);
        arguments.assign(bytes, bytes + argumentLength);
    }
    if (scheduler::currentThread() == nullptr) guest_core::keepCaller();
    scheduler::makeReady(thread);
    std::thread(runThread, thread, thread->entry, std::move(arguments)).detach();
    scheduler::yieldToPluginThreads(lock);
    return 0;
}

extern "C" int sceKernelDeleteThread(SceUID id) {
    Lock lock = scheduler::lockKernel();
    KernelThread* thread = find(id);
    if (thread == nullptr) return ErrorUnknownThread;
    if (thread->state != ThreadState::Dormant && thread->state != ThreadState::Ended) return ErrorNotDormant;
    object_pool::remove(id);
    return 0;
}

extern "C" int sceKernelWaitThreadEnd(SceUID id, SceUInt*) {
    Lock lock = scheduler::lockKernel();
    KernelThread* thread = find(id);
    if (id == 0 || (thread != nullptr && thread == scheduler::currentThread())) return ErrorIllegalThread;
    if (thread == nullptr) return ErrorUnknownThread;
    if (thread->state == ThreadState::Dormant || thread->state == ThreadState::Ended) return thread->exitStatus;
    Waiter waiter;
    waiter.kind = "thread end";
    waiter.object = id;
    thread->endWaiters.push_back(&waiter);
    if (scheduler::currentThread() == nullptr)
        clock_core::driveUntilWoken(lock, waiter);
    else
        scheduler::block(lock, waiter);
    return waiter.result;
}

extern "C" int sceKernelExitDeleteThread(int status) {
    KernelThread* self = scheduler::currentThread();
    if (self == nullptr) return ErrorIllegalThread;
    {
        Lock lock = scheduler::lockKernel();
        endThread(self, status, true);
    }
    scheduler::bindCurrentThread(nullptr);
    throw ThreadExit{};
}

extern "C" int sceKernelDelayThread(SceUInt microseconds) {
    Lock lock = scheduler::lockKernel();
    Waiter waiter;
    waiter.kind = "delay";
    clock_core::sleepUntil(lock, clock_core::now() + Nanoseconds(microseconds) * 1000, waiter);
    return 0;
}

extern "C" uint32_t sceKernelGetSystemTimeLow(void) {
    Lock lock = scheduler::lockKernel();
    return uint32_t(clock_core::now() / 1000);
}
