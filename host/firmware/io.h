// The stand-in's file system: devices mounted under "ms0:", "disc0:" and so on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firmware/io_device.h"

namespace standin {

void mountDevice(const std::string& device, std::unique_ptr<IoDevice> backend);  // device as "ms0"
void mountFolder(const std::string& device, const std::string& root, bool readOnly);
// A disc from a host folder or an ISO 9660 image file, read-only. Empty when mounted, else why
// the path cannot be served.
std::string mountDisc(const std::string& device, const std::string& folderOrImage);
void resetIo();  // closes every descriptor, unmounts every device, switches the read log off

int openFileCount();
int openDirectoryCount();

// The reads through sceIoRead, for tests that check exactly which bytes were asked for. Off until
// a test starts it; it keeps the first MaxIoReadRecords reads after the start.
struct IoReadRecord {
    std::string path;
    int64_t position;
    uint32_t requested;
    int64_t result;
};
inline constexpr size_t MaxIoReadRecords = 1 << 16;
void startIoReadLog();  // empties the log and records from now on
std::vector<IoReadRecord> ioReadLog();

// Splits "dev:/a/b" into "dev" and {"a","b"}, resolving "." and "..".
enum class PathSplit { Inside, NoDevice, OutsideDevice };
PathSplit splitDevicePath(const std::string& path, std::string& device, PathParts& parts);

}  // namespace standin
