// The engine's event flags and mutex. Their firmware ids may be 0, so each is held as the
// bitwise complement of its id and 0 means none. Firmware failures are not reported beyond the
// result: 0 or false.
#pragma once

#include <cstdint>

#include "sys/firmware.h"

namespace parlando {

using KernelObject = SceUID;  // complement of the firmware id; 0 = none

KernelObject createEventFlag(bool multipleWaiters, uint32_t initialPattern);
bool deleteEventFlag(KernelObject flag);
// The pattern that satisfied the wait, 0 when the wait failed.
uint32_t waitEventFlag(KernelObject flag, uint32_t bits, uint32_t mode);
bool setEventFlag(KernelObject flag, uint32_t bits);
// Clears exactly `bits`: the firmware keeps only the bits it is given.
bool clearEventFlag(KernelObject flag, uint32_t bits);

KernelObject createMutex();
bool deleteMutex(KernelObject mutex);
bool lockMutex(KernelObject mutex);
bool unlockMutex(KernelObject mutex);

}  // namespace parlando
