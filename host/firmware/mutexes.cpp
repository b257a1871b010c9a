// ThreadManForUser, mutexes: sceKernelCreateMutex, sceKernelDeleteMutex, sceKernelLockMutex,
// sceKernelUnlockMutex.
//
// Behaviour kept from the handheld: creating needs a name (0x80020001); attribute bits outside
// 0xBFF give 0x80020191; 0x200 makes the mutex recursive. An initial count below 0, or above 1
// for a mutex that is not recursive, gives 0x800201BD; an initial count of 1 means the creator
// holds it. Locking takes `count` levels, at least 1 and more only when recursive (0x800201BD);
// the owner locking again adds levels when recursive, else gets 0x800201C8; a mutex held by
// another thread is waited for, in the order the waiters came. Unlocking a mutex the caller
// does not hold gives 0x800201C5, more levels than held 0x800201C7; at level 0 the next waiter
// gets it. Deleting releases the waiters with 0x800201B5. Unknown ids give 0x800201C3.
//
// The stand-in: ids come from the kernel's one pool (object_pool.h), like the event flags'; the id
// of another kind of object is unknown. Waiters are served in the order they
// came whatever the attributes say; timeouts are not modelled.
#include "firmware/mutexes.h"

#include <deque>
#include <thread>

#include "firmware/faults.h"
#include "firmware/kernel_errors.h"
#include "firmware/object_pool.h"
#include "firmware/scheduler.h"

namespace standin {
namespace {

using scheduler::Lock;
using scheduler::Waiter;

constexpr int ErrorIllegalCount = int(0x800201BD);
constexpr int ErrorUnknownMutex = int(0x800201C3);
constexpr int ErrorNotOwner = int(0x800201C5);
constexpr int ErrorUnlockUnderflow = int(0x800201C7);
constexpr int ErrorRecursionNotAllowed = int(0x800201C8);

constexpr SceUInt AttributeRecursive = 0x200;
constexpr SceUInt KnownAttributes = 0xBFF;

struct MutexWaiter {
    Waiter* waiter;
    int count;
    std::thread::id thread;
};

struct Mutex : object_pool::Object {
    static constexpr object_pool::Kind PoolKind = object_pool::Kind::Mutex;

    std::string name;
    SceUInt attributes;
    int level = 0;
    std::thread::id owner;
    std::deque<MutexWaiter> waiters;

    bool recursive() const { return (attributes & AttributeRecursive) != 0; }
};

Mutex* find(SceUID id) { return object_pool::find<Mutex>(id); }

void handToNextWaiter(Mutex& mutex) {
    if (mutex.waiters.empty()) return;
    const MutexWaiter next = mutex.waiters.front();
    mutex.waiters.pop_front();
    mutex.owner = next.thread;
    mutex.level = next.count;
    scheduler::wake(*next.waiter, 0);
}

}  // namespace

std::vector<MutexInfo> mutexes() {
    Lock lock = scheduler::lockKernel();
    std::vector<MutexInfo> list;
    for (const auto& [id, mutex] : object_pool::all<Mutex>())
        list.push_back({id, mutex->name, mutex->attributes, mutex->level, mutex->waiters.size()});
    return list;
}

void resetMutexes() {
    Lock lock = scheduler::lockKernel();
    object_pool::removeAll(object_pool::Kind::Mutex);
}

namespace scheduler {

void releaseMutexesHeldBy(std::thread::id owner) {
    for (const auto& [id, mutex] : object_pool::all<Mutex>()) {
        if (mutex->level == 0 || mutex->owner != owner) continue;
        mutex->level = 0;
        handToNextWaiter(*mutex);
    }
}

}  // namespace scheduler
}  // namespace standin

using namespace standin;

extern "C" SceUID sceKernelCreateMutex(const char* name, SceUInt attributes, int initialCount, void*) {
    Lock lock = scheduler::lockKernel();
    if (name == nullptr) return ErrorIllegalArgument;
    if ((attributes & ~KnownAttributes) != 0) return ErrorIllegalAttributes;
    auto mutex = std::make_unique<Mutex>();
    mutex->name = name;
    mutex->attributes = attributes;
    if (initialCount < 0 || (initialCount > 1 && !mutex->recursive())) return ErrorIllegalCount;
    if (shouldFail(FaultCall::CreateMutex)) return ErrorNoKernelMemory;
    mutex->level = initialCount;
    if (initialCount > 0) mutex->owner = std::this_thread::get_id();
    return object_pool::add(std::move(mutex));
}

extern "C" int sceKernelDeleteMutex(SceUID id) {
    Lock lock = scheduler::lockKernel();
    Mutex* mutex = find(id);
    if (mutex == nullptr) return ErrorUnknownMutex;
    for (const MutexWaiter& waiting : mutex->waiters) scheduler::wake(*waiting.waiter, ErrorWaitDeleted);
    object_pool::remove(id);
    scheduler::yieldToPluginThreads(lock);
    return 0;
}

extern "C" int sceKernelLockMutex(SceUID id, int count, SceUInt*) {
    Lock lock = scheduler::lockKernel();
    Mutex* mutex = find(id);
    if (mutex == nullptr) return ErrorUnknownMutex;
    if (count < 1 || (count > 1 && !mutex->recursive())) return ErrorIllegalCount;
    const std::thread::id self = std::this_thread::get_id();
    if (mutex->level == 0) {
        mutex->owner = self;
        mutex->level = count;
        return 0;
    }
    if (mutex->owner == self) {
        if (!mutex->recursive()) return ErrorRecursionNotAllowed;
        mutex->level += count;
        return 0;
    }
    Waiter waiter;
    waiter.kind = "mutex";
    waiter.object = id;
    mutex->waiters.push_back({&waiter, count, self});
    scheduler::block(lock, waiter);
    return waiter.result;
}

extern "C" int sceKernelUnlockMutex(SceUID id, int count) {
    Lock lock = scheduler::lockKernel();
    Mutex* mutex = find(id);
    if (mutex == nullptr) return ErrorUnknownMutex;
    if (count < 1) return ErrorIllegalCount;
    if (mutex->level == 0 || mutex->owner != std::this_thread::get_id()) return ErrorNotOwner;
    if (count > mutex->level) return ErrorUnlockUnderflow;
    mutex->level -= count;
    if (mutex->level == 0) handToNextWaiter(*mutex);
    scheduler::yieldToPluginThreads(lock);
    return 0;
}
