// Handheld: the firmware's data cache operations over the given range.
#include "sys/data_cache.h"

#include "sys/firmware.h"

namespace parlando::sys {

void writeBackDataCache(const void* data, uint32_t bytes) { sceKernelDcacheWritebackRange(data, bytes); }

void invalidateDataCache(void* data, uint32_t bytes) { sceKernelDcacheInvalidateRange(data, bytes); }

}  // namespace parlando::sys
