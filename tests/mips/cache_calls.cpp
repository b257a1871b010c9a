// The firmware's cache calls for the emulated process, which the handheld's target layer makes
// after patching. Its data cache needs no write-back; new instruction words are made visible
// the way the processor requires.
#include "sys/firmware.h"

extern "C" {

void sceKernelDcacheWritebackRange(const void*, SceSize) {}

void sceKernelDcacheInvalidateRange(const void*, SceSize) {}

void sceKernelIcacheInvalidateRange(const void* start, SceSize size) {
    char* begin = static_cast<char*>(const_cast<void*>(start));
    __builtin___clear_cache(begin, begin + size);
}

}  // extern "C"
