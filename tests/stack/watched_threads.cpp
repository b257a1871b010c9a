/*
 * Swaps the entry of a thread created under a watched name for a trampoline that runs the real
 * entry on a painted stack, and sends the wrapped calls below through the host thread's stack. The
 * create wrapper records entry and requested size in a slot of a fixed table; the trampoline reads
 * that slot when the thread starts, and watchedThread reads it to report the depth reached.
 * Creation repaints the slot's stack, so a thread must have left it before another of the same
 * name is created.
 */
#include "watched_threads.h"

#include <cstring>
#include <type_traits>

#include "painted_stack.h"
#include "sys/firmware.h"

namespace stack_watch {
namespace {

// Far more than either thread asks for, so that a thread that outgrows its request is measured
// rather than let loose on memory below.
constexpr size_t PaintedBytes = 128 * 1024;

// One slot for each watched name, kept for the life of the program. The entry stays null until a
// thread of that name is created, which watchedThread takes to mean that there is nothing to
// report.
struct Watched {
    const char* name;
    SceKernelThreadEntry entry;
    size_t requestedBytes;
    PaintedStack stack;
};

// A slot's position is its identity: it picks the trampoline of the same index. PaintedStack
// cannot be copied, so each one is built in place here.
Watched watched[] = {{"readThread", nullptr, 0, PaintedStack(PaintedBytes)},
                     {"soundThread", nullptr, 0, PaintedStack(PaintedBytes)}};

// A thread entry is a plain function pointer and its argument block belongs to the thread, which
// leaves no room to pass the slot along; the slot number is therefore compiled into the function.
template <int Slot>
int startOnPaintedStack(SceSize argumentLength, void* argumentBlock) {
    return watched[Slot].stack.run(watched[Slot].entry, argumentLength, argumentBlock);
}

// Kept in step with the table above: element n must be the instantiation for slot n, and a further
// slot needs its own element here, or the create wrapper would index past the end.
constexpr SceKernelThreadEntry paintedEntries[] = {startOnPaintedStack<0>, startOnPaintedStack<1>};

// Matches the whole name exactly and gives null for an unwatched one. The name itself must not be
// null, as strcmp reads it.
Watched* find(const char* name) {
    for (Watched& thread : watched)
        if (std::strcmp(thread.name, name) == 0) return &thread;
    return nullptr;
}

// The host stack call returns nothing itself, so the result travels through a local captured by
// reference. A void result can have no such local, hence the two branches.
template <typename Result, typename... Parameters, typename... Arguments>
Result hop(Result (*call)(Parameters...), Arguments... arguments) {
    if constexpr (std::is_void_v<Result>) {
        onHostStack([&] { call(arguments...); });
    } else {
        Result result{};
        onHostStack([&] { result = call(arguments...); });
        return result;
    }
}

}  // namespace

ThreadStack watchedThread(const char* name) {
    const Watched* thread = find(name);
    // A created thread that has not run yet passes this check and reports its requested size with
    // a depth of zero.
    if (thread == nullptr || thread->entry == nullptr) return {0, 0};
    return {thread->requestedBytes, thread->stack.highWaterMark()};
}

}  // namespace stack_watch

using stack_watch::hop;

extern "C" {

// The linker's wrapping sends calls of a function to its __wrap_ name and resolves the __real_
// name to the original, so both must carry the function's exact symbol after the prefix.
SceUID __real_sceKernelCreateThread(const char*, SceKernelThreadEntry, int, int, SceUInt, void*);
SceUID __wrap_sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int priority, int stackSize,
                                    SceUInt attributes, void* options) {
    stack_watch::Watched* thread = name == nullptr ? nullptr : stack_watch::find(name);
    if (thread != nullptr) {
        // The slot is filled and painted before the real call, so that the trampoline finds both
        // ready however soon the thread starts.
        thread->entry = entry;
        thread->requestedBytes = size_t(stackSize);
        thread->stack.repaint();
        // The distance from the table's start is the slot number: for soundThread it is 1, which
        // selects startOnPaintedStack<1>.
        entry = stack_watch::paintedEntries[thread - stack_watch::watched];
    }
    return __real_sceKernelCreateThread(name, entry, priority, stackSize, attributes, options);
}

// Each call the engine's threads make, run on the host thread's stack.
SceUID __real_sceIoOpen(const char*, int, SceMode);
int __real_sceIoRead(SceUID, void*, SceSize);
SceOff __real_sceIoLseek(SceUID, SceOff, int);
int __real_sceIoClose(SceUID);
int __real_sceKernelExitDeleteThread(int);
int __real_sceKernelDelayThread(SceUInt);
uint32_t __real_sceKernelGetSystemTimeLow(void);
int __real_sceKernelWaitEventFlag(SceUID, uint32_t, uint32_t, uint32_t*, SceUInt*);
int __real_sceKernelSetEventFlag(SceUID, uint32_t);
int __real_sceKernelClearEventFlag(SceUID, uint32_t);
int __real_sceKernelLockMutex(SceUID, int, SceUInt*);
int __real_sceKernelUnlockMutex(SceUID, int);
int __real_sceAudioSRCChReserve(int, int, int);
int __real_sceAudioSRCChRelease(void);
int __real_sceAudioSRCOutputBlocking(int, void*);
int __real_sceAtracSetDataAndGetID(void*, SceSize);
int __real_sceAtracGetStreamDataInfo(int, uint8_t**, uint32_t*, uint32_t*);
int __real_sceAtracAddStreamData(int, uint32_t);
int __real_sceAtracDecodeData(int, uint16_t*, int*, int*, int*);
int __real_sceAtracReleaseAtracID(int);
// parlando::sys::spendDecodeTime(uint16_t, int32_t)
void __real__ZN8parlando3sys15spendDecodeTimeEti(uint16_t, int32_t);

SceUID __wrap_sceIoOpen(const char* path, int flags, SceMode mode) { return hop(__real_sceIoOpen, path, flags, mode); }
// Pointers pass through unchanged: what a call stores in a buffer among the thread's own locals
// still lands on the painted stack and counts, while the call's own frames do not.
int __wrap_sceIoRead(SceUID fd, void* data, SceSize size) { return hop(__real_sceIoRead, fd, data, size); }
SceOff __wrap_sceIoLseek(SceUID fd, SceOff offset, int whence) { return hop(__real_sceIoLseek, fd, offset, whence); }
int __wrap_sceIoClose(SceUID fd) { return hop(__real_sceIoClose, fd); }
int __wrap_sceKernelExitDeleteThread(int status) { return hop(__real_sceKernelExitDeleteThread, status); }
int __wrap_sceKernelDelayThread(SceUInt microseconds) { return hop(__real_sceKernelDelayThread, microseconds); }
uint32_t __wrap_sceKernelGetSystemTimeLow(void) { return hop(__real_sceKernelGetSystemTimeLow); }
int __wrap_sceKernelWaitEventFlag(SceUID flag, uint32_t bits, uint32_t mode, uint32_t* pattern, SceUInt* timeout) {
    return hop(__real_sceKernelWaitEventFlag, flag, bits, mode, pattern, timeout);
}
int __wrap_sceKernelSetEventFlag(SceUID flag, uint32_t bits) { return hop(__real_sceKernelSetEventFlag, flag, bits); }
int __wrap_sceKernelClearEventFlag(SceUID flag, uint32_t bits) {
    return hop(__real_sceKernelClearEventFlag, flag, bits);
}
int __wrap_sceKernelLockMutex(SceUID mutex, int count, SceUInt* timeout) {
    return hop(__real_sceKernelLockMutex, mutex, count, timeout);
}
int __wrap_sceKernelUnlockMutex(SceUID mutex, int count) { return hop(__real_sceKernelUnlockMutex, mutex, count); }
int __wrap_sceAudioSRCChReserve(int samples, int rate, int channels) {
    return hop(__real_sceAudioSRCChReserve, samples, rate, channels);
}
int __wrap_sceAudioSRCChRelease(void) { return hop(__real_sceAudioSRCChRelease); }
int __wrap_sceAudioSRCOutputBlocking(int volume, void* buffer) {
    return hop(__real_sceAudioSRCOutputBlocking, volume, buffer);
}
int __wrap_sceAtracSetDataAndGetID(void* buffer, SceSize size) { return hop(__real_sceAtracSetDataAndGetID, buffer, size); }
int __wrap_sceAtracGetStreamDataInfo(int id, uint8_t** write, uint32_t* writable, uint32_t* readOffset) {
    return hop(__real_sceAtracGetStreamDataInfo, id, write, writable, readOffset);
}
int __wrap_sceAtracAddStreamData(int id, uint32_t bytes) { return hop(__real_sceAtracAddStreamData, id, bytes); }
int __wrap_sceAtracDecodeData(int id, uint16_t* frames, int* count, int* end, int* remaining) {
    return hop(__real_sceAtracDecodeData, id, frames, count, end, remaining);
}
int __wrap_sceAtracReleaseAtracID(int id) { return hop(__real_sceAtracReleaseAtracID, id); }
// Wrapping works on symbols, so this C++ function is spelled by its mangled name. Its ending
// encodes the parameter types; changing them changes the symbol, and this wrapper would no longer
// match.
void __wrap__ZN8parlando3sys15spendDecodeTimeEti(uint16_t format, int32_t frames) {
    hop(__real__ZN8parlando3sys15spendDecodeTimeEti, format, frames);
}

}  // extern "C"
