// The firmware calls the test game makes, declared from their documented names and signatures.
#pragma once

#include <cstdint>

extern "C" {

// IoFileMgrForUser
int sceIoOpen(const char* path, int flags, int mode);
int sceIoRead(int fd, void* data, uint32_t size);
int sceIoClose(int fd);
int sceIoDevctl(const char* device, uint32_t command, const void* in, int inLength, void* out, int outLength);

// SysMemUserForUser: the module runtime's heap, which comes with its memory functions
int sceKernelAllocPartitionMemory(int partition, const char* name, int type, uint32_t size, void* address);
void* sceKernelGetBlockHeadAddr(int blockId);
int sceKernelFreePartitionMemory(int blockId);

// LoadExecForUser
void sceKernelExitGame(void);

// ThreadManForUser: the system clock's low word, in microseconds of emulated time
uint32_t sceKernelGetSystemTimeLow(void);

// sceDisplay
int sceDisplaySetFrameBuf(void* topAddress, int bufferWidth, int pixelFormat, int sync);
int sceDisplayWaitVblankStart(void);

}  // extern "C"

namespace testgame {

inline constexpr int IoReadOnly = 0x0001;
inline constexpr int PixelFormat5551 = 1;
inline constexpr int SetFrameBufNextFrame = 1;
// The emulator's own device: text for its standard output, and a screenshot of the display.
inline constexpr const char* EmulatorDevice = "emulator:";
inline constexpr const char* KernelEmulatorDevice = "kemulator:";
inline constexpr uint32_t EmulatorSendOutput = 2;
inline constexpr uint32_t EmulatorEmitScreenshot = 0x20;

}  // namespace testgame
