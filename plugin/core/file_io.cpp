/*
 * Wraps the firmware's file calls, complementing the descriptor on opening and back on each later
 * call; descriptor 0 thus becomes handle -1.
 */
#include "core/file_io.h"

#include "sys/firmware.h"

namespace parlando {

FileHandle fileOpen(const char* path, int flags) {
    const SceUID fd = sceIoOpen(path, flags, sys::IoModeAll);
    return fd < 0 ? 0 : ~fd;
}

uint32_t fileRead(void* buffer, uint32_t elementSize, uint32_t elementCount, FileHandle handle) {
    if (elementSize == 0) return 0;
    const int bytes = sceIoRead(~handle, buffer, elementSize * elementCount);
    // A trailing partial element is dropped: 10 bytes at size 4 count as 2.
    return bytes < 0 ? 0 : uint32_t(bytes) / elementSize;
}

int fileSeek(FileHandle handle, int64_t offset, int whence) {
    return sceIoLseek(~handle, offset, whence) < 0 ? -1 : 0;
}

int64_t fileTell(FileHandle handle) { return sceIoLseek(~handle, 0, sys::SeekCurrent); }

int fileClose(FileHandle handle) { return sceIoClose(~handle); }

}  // namespace parlando
