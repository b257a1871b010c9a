// The plug-in's file wrappers. Their argument order follows the standard stream functions so
// that they can serve as a stream decoder's I/O callbacks for loose files.
#pragma once

#include <cstdint>

namespace parlando {

// Complement of the firmware's descriptor, so that 0 means no file.
using FileHandle = int32_t;

FileHandle fileOpen(const char* path, int flags);
// Whole elements read; a failed read counts as none.
uint32_t fileRead(void* buffer, uint32_t elementSize, uint32_t elementCount, FileHandle handle);
// 0 when the new position is 0 or more, -1 otherwise.
int fileSeek(FileHandle handle, int64_t offset, int whence);
int64_t fileTell(FileHandle handle);
int fileClose(FileHandle handle);

}  // namespace parlando
