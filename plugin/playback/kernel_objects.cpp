/*
 * Wraps the firmware's event flag and mutex calls. The create functions turn an id into its held
 * form through held, and the others complement it back before each call; both waits pass no
 * timeout, so they can block indefinitely.
 */
#include "playback/kernel_objects.h"

namespace parlando {
namespace {

// Firmware ids are not negative, so a valid one never complements to 0: id 0 is held as -1 and id
// 5 as -6, while a negative error code becomes 0.
KernelObject held(SceUID id) { return id < 0 ? 0 : ~id; }

}  // namespace

KernelObject createEventFlag(bool multipleWaiters, uint32_t initialPattern) {
    const int attributes = multipleWaiters ? sys::EventFlagMultipleWaiters : 0;
    return held(sceKernelCreateEventFlag("Event", attributes, int(initialPattern), nullptr));
}

bool deleteEventFlag(KernelObject flag) { return sceKernelDeleteEventFlag(~flag) >= 0; }

uint32_t waitEventFlag(KernelObject flag, uint32_t bits, uint32_t mode) {
    uint32_t pattern = 0;
    if (sceKernelWaitEventFlag(~flag, bits, mode, &pattern, nullptr) < 0) return 0;
    return pattern;
}

bool setEventFlag(KernelObject flag, uint32_t bits) { return sceKernelSetEventFlag(~flag, bits) >= 0; }

// Clearing 0x4 passes 0xFFFFFFFB.
bool clearEventFlag(KernelObject flag, uint32_t bits) { return sceKernelClearEventFlag(~flag, ~bits) >= 0; }

KernelObject createMutex() { return held(sceKernelCreateMutex("Mutex", 0, 0, nullptr)); }

bool deleteMutex(KernelObject mutex) { return sceKernelDeleteMutex(~mutex) >= 0; }

bool lockMutex(KernelObject mutex) { return sceKernelLockMutex(~mutex, 1, nullptr) >= 0; }

bool unlockMutex(KernelObject mutex) { return sceKernelUnlockMutex(~mutex, 1) >= 0; }

}  // namespace parlando
