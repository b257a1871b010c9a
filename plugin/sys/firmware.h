// The firmware calls the plug-in makes, declared from their documented names and signatures.
// On the handheld they resolve against the firmware's libraries; on the desktop the stand-in
// in host/firmware/ provides them.
#pragma once

#include <cstdint>

using SceUID = int32_t;
using SceSize = uint32_t;
using SceOff = int64_t;
using SceMode = int32_t;
using SceUInt = uint32_t;
using SceKernelThreadEntry = int (*)(SceSize argumentLength, void* argumentBlock);

// Module information as sceKernelQueryModuleInfo fills it; `size` must be set to 96 first.
struct SceKernelModuleInfo {
    SceSize size;
    uint8_t segmentCount;
    uint8_t reserved[3];
    uint32_t segmentAddress[4];
    uint32_t segmentSize[4];
    uint32_t entryAddress;
    uint32_t gpValue;
    uint32_t textAddress;
    uint32_t textSize;
    uint32_t dataSize;
    uint32_t bssSize;
    uint16_t attribute;
    uint8_t version[2];
    char name[28];
};
static_assert(sizeof(SceKernelModuleInfo) == 96);

extern "C" {

// IoFileMgrForUser
SceUID sceIoOpen(const char* path, int flags, SceMode mode);
int sceIoRead(SceUID fd, void* data, SceSize size);
int sceIoWrite(SceUID fd, const void* data, SceSize size);
SceOff sceIoLseek(SceUID fd, SceOff offset, int whence);
int sceIoClose(SceUID fd);
SceUID sceIoDopen(const char* path);
int sceIoDclose(SceUID fd);

// ModuleMgrForUser
int sceKernelQueryModuleInfo(SceUID moduleId, SceKernelModuleInfo* info);
SceUID sceKernelGetModuleIdByAddress(const void* address);
// Fills `ids` with up to bufferBytes / 4 module ids; `idCount` gets the number of loaded modules.
int sceKernelGetModuleIdList(SceUID* ids, SceSize bufferBytes, int* idCount);

// SysMemUserForUser
SceUID sceKernelAllocPartitionMemory(SceUID partition, const char* name, int type, SceSize size, void* address);
void* sceKernelGetBlockHeadAddr(SceUID blockId);
int sceKernelFreePartitionMemory(SceUID blockId);

// ThreadManForUser: threads
SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int priority, int stackSize,
                             SceUInt attributes, void* options);
int sceKernelStartThread(SceUID thread, SceSize argumentLength, void* argumentBlock);
int sceKernelDeleteThread(SceUID thread);
int sceKernelWaitThreadEnd(SceUID thread, SceUInt* timeout);
int sceKernelExitDeleteThread(int status);
int sceKernelDelayThread(SceUInt microseconds);

// ThreadManForUser: the system clock's low word, in microseconds
uint32_t sceKernelGetSystemTimeLow(void);

// ThreadManForUser: event flags
SceUID sceKernelCreateEventFlag(const char* name, int attributes, int initialPattern, void* options);
int sceKernelDeleteEventFlag(SceUID flag);
int sceKernelWaitEventFlag(SceUID flag, uint32_t bits, uint32_t mode, uint32_t* patternOut, SceUInt* timeout);
int sceKernelSetEventFlag(SceUID flag, uint32_t bits);
int sceKernelClearEventFlag(SceUID flag, uint32_t bitsToKeep);

// ThreadManForUser: mutexes
SceUID sceKernelCreateMutex(const char* name, SceUInt attributes, int initialCount, void* options);
int sceKernelDeleteMutex(SceUID mutex);
int sceKernelLockMutex(SceUID mutex, int count, SceUInt* timeout);
int sceKernelUnlockMutex(SceUID mutex, int count);

// sceAudio: the sample-rate-converting channel
int sceAudioSRCChReserve(int sampleCount, int frequency, int channels);
int sceAudioSRCChRelease(void);
int sceAudioSRCOutputBlocking(int volume, void* buffer);

// sceAtrac3plus
int sceAtracSetDataAndGetID(void* buffer, SceSize bufferSize);
int sceAtracGetStreamDataInfo(int atracId, uint8_t** writePointer, uint32_t* writableBytes, uint32_t* readOffset);
int sceAtracAddStreamData(int atracId, uint32_t bytesAdded);
int sceAtracDecodeData(int atracId, uint16_t* frames, int* frameCount, int* end, int* remainingFrames);
int sceAtracReleaseAtracID(int atracId);

// sceDmac
int sceDmacMemcpy(void* destination, const void* source, SceSize size);

// UtilsForUser: cache maintenance over a range (the handheld's target layer only)
void sceKernelDcacheWritebackRange(const void* start, SceSize size);
void sceKernelDcacheInvalidateRange(const void* start, SceSize size);
void sceKernelIcacheInvalidateRange(const void* start, SceSize size);

}  // extern "C"

// Values the plug-in passes to these calls.
namespace parlando::sys {

inline constexpr int IoReadOnly = 0x0001;
inline constexpr int IoWriteCreateTruncate = 0x0602;
inline constexpr SceMode IoModeAll = 0777;
inline constexpr int SeekSet = 0;
inline constexpr int SeekCurrent = 1;
inline constexpr int SeekEnd = 2;

inline constexpr SceUID UserPartition = 2;
// Where user-mode code may read; a module's memory outside it is not the game's.
inline constexpr uint32_t UserMemoryStart = 0x08800000;
inline constexpr uint32_t UserMemoryEnd = 0x0C000000;
inline constexpr uint16_t ModuleAttributeKernel = 0x1000;
inline constexpr int AllocLowest = 0;

inline constexpr uint32_t WaitAny = 0x01;
inline constexpr uint32_t WaitClearBits = 0x20;
inline constexpr int EventFlagMultipleWaiters = 0x200;

inline constexpr int AudioVolumeMax = 32768;

}  // namespace parlando::sys
