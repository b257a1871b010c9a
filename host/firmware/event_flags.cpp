// ThreadManForUser, event flags: sceKernelCreateEventFlag, sceKernelDeleteEventFlag,
// sceKernelWaitEventFlag, sceKernelSetEventFlag, sceKernelClearEventFlag.
//
// Behaviour kept from the handheld: creating needs a name (0x80020001); attributes with bit
// 0x100, or of 0x300 and more, give 0x80020191; 0x200 lets several threads wait, else a second
// waiter gets 0x800201B0. Wait modes: 0x01 waits for any of the bits (else for all of them);
// once the wait is satisfied 0x10 clears the whole pattern and 0x20 only the bits waited for;
// other mode bits give 0x80020195 and waiting for no bits 0x800201B1. The pattern out is the
// pattern that satisfied the wait, before the clearing. Setting ors the bits in, then checks
// the waiters in the order they came, each one's clearing applied before the next is checked;
// a satisfied waiter is released within the set call. Clearing keeps only the bits given and
// releases no one. Deleting releases the waiters with 0x800201B5. Unknown ids give 0x8002019A.
//
// The stand-in: ids come from the kernel's one pool (object_pool.h) and count from 0, a valid id
// on the handheld too, so the plug-in's way of storing ids is put to the test. The id of another
// kind of object is unknown. Timeouts are not modelled.
#include "firmware/event_flags.h"

#include <deque>

#include "firmware/faults.h"
#include "firmware/kernel_errors.h"
#include "firmware/object_pool.h"
#include "firmware/scheduler.h"

namespace standin {
namespace {

using scheduler::Lock;
using scheduler::Waiter;

constexpr int ErrorIllegalMode = int(0x80020195);
constexpr int ErrorUnknownFlag = int(0x8002019A);
constexpr int ErrorWaitCancelled = int(0x800201A9);
constexpr int ErrorMultipleWaiters = int(0x800201B0);
constexpr int ErrorNoBits = int(0x800201B1);

constexpr int AttributeMultipleWaiters = 0x200;
constexpr uint32_t ModeAny = 0x01;
constexpr uint32_t ModeClearAll = 0x10;
constexpr uint32_t ModeClearBits = 0x20;

struct FlagWaiter {
    Waiter* waiter;
    uint32_t bits;
    uint32_t mode;
};

struct EventFlag : object_pool::Object {
    static constexpr object_pool::Kind PoolKind = object_pool::Kind::EventFlag;

    EventFlag(std::string name, int attributes, uint32_t pattern)
        : name(std::move(name)), attributes(attributes), pattern(pattern) {}

    std::string name;
    int attributes;
    uint32_t pattern;
    std::deque<FlagWaiter> waiters;
};

// Guarded by the kernel lock.
EventFlagSetObserver& flagObserver() {
    static EventFlagSetObserver watching;
    return watching;
}

EventFlag* find(SceUID id) { return object_pool::find<EventFlag>(id); }

// Checks the wait against the pattern; when satisfied, clears as the mode says and gives the
// pattern that satisfied it.
bool satisfy(EventFlag& flag, uint32_t bits, uint32_t mode, uint32_t& satisfiedBy) {
    const uint32_t present = flag.pattern & bits;
    if ((mode & ModeAny) ? present == 0 : present != bits) return false;
    satisfiedBy = flag.pattern;
    if (mode & ModeClearAll)
        flag.pattern = 0;
    else if (mode & ModeClearBits)
        flag.pattern &= ~bits;
    return true;
}

void releaseSatisfiedWaiters(EventFlag& flag) {
    for (auto waiting = flag.waiters.begin(); waiting != flag.waiters.end();) {
        uint32_t satisfiedBy = 0;
        if (!satisfy(flag, waiting->bits, waiting->mode, satisfiedBy)) {
            ++waiting;
            continue;
        }
        waiting->waiter->pattern = satisfiedBy;
        scheduler::wake(*waiting->waiter, 0);
        waiting = flag.waiters.erase(waiting);
    }
}

}  // namespace

std::vector<EventFlagInfo> eventFlags() {
    Lock lock = scheduler::lockKernel();
    std::vector<EventFlagInfo> list;
    for (const auto& [id, flag] : object_pool::all<EventFlag>())
        list.push_back({id, flag->name, flag->attributes, flag->pattern, flag->waiters.size()});
    return list;
}

void observeEventFlagSets(EventFlagSetObserver observer) {
    Lock lock = scheduler::lockKernel();
    flagObserver() = std::move(observer);
}

void resetEventFlags() {
    Lock lock = scheduler::lockKernel();
    object_pool::removeAll(object_pool::Kind::EventFlag);
    flagObserver() = nullptr;
}

}  // namespace standin

using namespace standin;

extern "C" SceUID sceKernelCreateEventFlag(const char* name, int attributes, int initialPattern, void*) {
    Lock lock = scheduler::lockKernel();
    if (name == nullptr) return ErrorIllegalArgument;
    if ((attributes & 0x100) != 0 || attributes >= 0x300) return ErrorIllegalAttributes;
    if (shouldFail(FaultCall::CreateEventFlag)) return ErrorNoKernelMemory;
    return object_pool::add(std::make_unique<EventFlag>(name, attributes, uint32_t(initialPattern)));
}

extern "C" int sceKernelDeleteEventFlag(SceUID id) {
    Lock lock = scheduler::lockKernel();
    EventFlag* flag = find(id);
    if (flag == nullptr) return ErrorUnknownFlag;
    for (const FlagWaiter& waiting : flag->waiters) scheduler::wake(*waiting.waiter, ErrorWaitDeleted);
    object_pool::remove(id);
    scheduler::yieldToPluginThreads(lock);
    return 0;
}

extern "C" int sceKernelWaitEventFlag(SceUID id, uint32_t bits, uint32_t mode, uint32_t* patternOut, SceUInt*) {
    Lock lock = scheduler::lockKernel();
    EventFlag* flag = find(id);
    if (flag == nullptr) return ErrorUnknownFlag;
    if ((mode & ~(ModeAny | ModeClearAll | ModeClearBits)) != 0) return ErrorIllegalMode;
    if (bits == 0) return ErrorNoBits;
    if (!flag->waiters.empty() && (flag->attributes & AttributeMultipleWaiters) == 0) return ErrorMultipleWaiters;
    if (shouldFail(FaultCall::WaitEventFlag)) return ErrorWaitCancelled;
    uint32_t satisfiedBy = 0;
    if (satisfy(*flag, bits, mode, satisfiedBy)) {
        if (patternOut != nullptr) *patternOut = satisfiedBy;
        return 0;
    }
    Waiter waiter;
    waiter.kind = "event flag";
    waiter.object = id;
    waiter.bits = bits;
    flag->waiters.push_back({&waiter, bits, mode});
    scheduler::block(lock, waiter);
    if (waiter.result == 0 && patternOut != nullptr) *patternOut = waiter.pattern;
    return waiter.result;
}

extern "C" int sceKernelSetEventFlag(SceUID id, uint32_t bits) {
    EventFlagSetObserver observer;
    {
        Lock lock = scheduler::lockKernel();
        if (find(id) == nullptr) return ErrorUnknownFlag;
        observer = flagObserver();
    }
    if (observer) observer(id, bits);
    Lock lock = scheduler::lockKernel();
    EventFlag* flag = find(id);
    if (flag == nullptr) return ErrorUnknownFlag;
    flag->pattern |= bits;
    releaseSatisfiedWaiters(*flag);
    scheduler::yieldToPluginThreads(lock);
    return 0;
}

extern "C" int sceKernelClearEventFlag(SceUID id, uint32_t bitsToKeep) {
    Lock lock = scheduler::lockKernel();
    EventFlag* flag = find(id);
    if (flag == nullptr) return ErrorUnknownFlag;
    flag->pattern &= bitsToKeep;
    return 0;
}
