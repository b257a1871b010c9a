// The stand-in's file system: devices mounted under "ms0:", "disc0:" and so on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io_device.h"

namespace standin {

void mountDevice(const std::string& device, std::unique_ptr<IoDevice> backend);  // device as "ms0"
void mountFolder(const std::string& device, const std::string& root, bool readOnly);
// A disc from a host folder or an ISO 9660 image file, read-only; false when neither.
bool mountDisc(const std::string& device, const std::string& folderOrImage);
void resetIo();  // closes every descriptor, unmounts every device, clears the log

int openFileCount();
int openDirectoryCount();

// Every read through sceIoRead, for tests that check exactly which bytes were asked for.
struct IoReadRecord {
    std::string path;
    int64_t position;
    uint32_t requested;
    int64_t result;
};
std::vector<IoReadRecord> ioReadLog();
void clearIoReadLog();

// Splits "dev:/a/b" into "dev" and {"a","b"}, resolving "." and "..".
enum class PathSplit { Inside, NoDevice, OutsideDevice };
PathSplit splitDevicePath(const std::string& path, std::string& device, PathParts& parts);

}  // namespace standin
