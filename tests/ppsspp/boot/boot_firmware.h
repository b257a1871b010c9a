// The firmware calls the boot module makes, declared from their documented names and signatures.
#pragma once

#include <cstdint>

extern "C" {

// IoFileMgrForUser
int sceIoOpen(const char* path, int flags, int mode);
int sceIoRead(int fd, void* data, uint32_t size);
int sceIoClose(int fd);
int sceIoDevctl(const char* device, uint32_t command, const void* in, int inLength, void* out, int outLength);

// ModuleMgrForUser
int sceKernelLoadModule(const char* path, int flags, void* options);
int sceKernelStartModule(int module, uint32_t argumentLength, void* argument, int* status, void* options);
int sceKernelStopModule(int module, uint32_t argumentLength, void* argument, int* status, void* options);
int sceKernelQueryModuleInfo(int module, void* info);

// SysMemUserForUser: the module runtime's heap, which comes with its memory functions
int sceKernelAllocPartitionMemory(int partition, const char* name, int type, uint32_t size, void* address);
void* sceKernelGetBlockHeadAddr(int blockId);
int sceKernelFreePartitionMemory(int blockId);

// ThreadManForUser
int sceKernelCreateThread(const char* name, int (*entry)(uint32_t, void*), int priority, int stackSize,
                          uint32_t attributes, void* options);
int sceKernelStartThread(int thread, uint32_t argumentLength, void* argument);
int sceKernelDelayThread(uint32_t microseconds);
uint32_t sceKernelGetSystemTimeLow(void);
int sceKernelGetThreadmanIdList(int kind, int* ids, int capacity, int* count);
int sceKernelReferThreadStatus(int thread, void* info);

// LoadExecForUser
void sceKernelExitGame(void);

}  // extern "C"
