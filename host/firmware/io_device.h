// A storage device behind a "dev:/" prefix. A path given to a device is already split into
// its components, free of "." and "..", so it cannot leave the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

using PathParts = std::vector<std::string>;

class OpenFile {
public:
    virtual ~OpenFile() = default;
    // Bytes read or written, or a negative firmware error.
    virtual int64_t read(void* data, uint32_t size) = 0;
    virtual int64_t write(const void* data, uint32_t size) = 0;
    // New position, or -1 for a target before the start.
    virtual int64_t seek(int64_t offset, int whence) = 0;
};

class IoDevice {
public:
    virtual ~IoDevice() = default;
    // Null with `error` set when the file cannot be opened with these flags.
    virtual std::unique_ptr<OpenFile> openFile(const PathParts& path, int flags, int& error) = 0;
    virtual bool isDirectory(const PathParts& path) = 0;
};

// A host folder as a device; read-only devices refuse opens for writing.
std::unique_ptr<IoDevice> folderDevice(const std::string& root, bool readOnly);
// An ISO 9660 image as a read-only device; null with `why` set when the file is not a regular
// file, not such an image, or names a folder or file that lies outside it.
std::unique_ptr<IoDevice> isoImageDevice(const std::string& imagePath, std::string& why);

}  // namespace standin
