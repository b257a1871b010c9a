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
// The stand-in: ids count from 0, like the event flags'. Waiters are served in the order they
// came whatever the attributes say; timeouts are not modelled.
#include "firmware/mutexes.h"

#include <deque>
#include <map>
#include <thread>

#include "firmware/faults.h"
#include "firmware/kernel_errors.h"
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

struct Mutex {
    std::string name;
    SceUInt attributes;
    int level = 0;
    std::thread::id owner;
    std::deque<MutexWaiter> waiters;

    bool recursive() const { return (attributes & AttributeRecursive) != 0; }
};

// Guarded by the kernel lock.
struct MutexTable {
    std::map<SceUID, Mutex> mutexes;
    SceUID nextId = 0;
};

MutexTable& table() {
    static MutexTable state;
    return state;
}

Mutex* find(SceUID id) {
    auto found = table().mutexes.find(id);
    return found == table().mutexes.end() ? nullptr : &found->second;
}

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
    for (const auto& [id, mutex] : table().mutexes)
        list.push_back({id, mutex.name, mutex.attributes, mutex.level, mutex.waiters.size()});
    return list;
}

void resetMutexes() {
    Lock lock = scheduler::lockKernel();
    table().mutexes.clear();
    table().nextId = 0;
}

namespace scheduler {

void releaseMutexesHeldBy(std::thread::id owner) {
    for (auto& [id, mutex] : table().mutexes) {
        if (mutex.level == 0 || mutex.owner != owner) continue;
        mutex.level = 0;
        handToNextWaiter(mutex);
    }
}

}  // namespace scheduler
}  // namespace standin

using namespace standin;

extern "C" SceUID sceKernelCreateMutex(const char* name, SceUInt attributes, int initialCount, void*) {
    Lock lock = scheduler::lockKernel();
    if (name == nullptr) return ErrorIllegalArgument;
    if ((attributes & ~KnownAttributes) != 0) return ErrorIllegalAttributes;
    Mutex mutex;
    mutex.name = name;
    mutex.attributes = attributes;
    if (initialCount < 0 || (initialCount > 1 && !mutex.recursive())) return ErrorIllegalCount;
    if (shouldFail(FaultCall::CreateMutex)) return ErrorNoKernelMemory;
    mutex.level = initialCount;
    if (initialCount > 0) mutex.owner = std::this_thread::get_id();
    const SceUID id = table().nextId++;
    table().mutexes[id] = std::move(mutex);
    return id;
}

extern "C" int sceKernelDeleteMutex(SceUID id) {
    Lock lock = scheduler::lockKernel();
    Mutex* mutex = find(id);
    if (mutex == nullptr) return ErrorUnknownMutex;
    for (const MutexWaiter& waiting : mutex->waiters) scheduler::wake(*waiting.waiter, ErrorWaitDeleted);
    table().mutexes.erase(id);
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
