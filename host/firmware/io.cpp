// IoFileMgrForUser: sceIoOpen, sceIoRead, sceIoWrite, sceIoLseek, sceIoClose, sceIoDopen,
// sceIoDclose.
//
// Behaviour kept from the handheld: a missing file, a missing parent folder or a folder opened
// as a file give 0x80010002; an unknown device 0x80020321; a bad descriptor, a read on a
// write-only or a write on a read-only descriptor 0x80020323; disc0 refuses writing with
// 0x8001B004. Seeking before the start gives -1; seeking past the end is allowed and reads
// there return 0. A path that climbs out of its device finds no file. Descriptors are small
// numbers from 3 up, the lowest free one first.
#include "firmware/io.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "firmware/faults.h"
#include "firmware/io_errors.h"
#include "sys/firmware.h"

namespace standin {
namespace {

// The position lives here and not in the OpenFile, so sceIoRead and sceIoWrite first seek the file
// to it.
struct Descriptor {
    std::string path;
    std::unique_ptr<OpenFile> file;  // null for an open folder
    int64_t position = 0;
};

struct IoState {
    // Recursive because openDirectoryCount calls openFileCount while it already holds the lock.
    std::recursive_mutex lock;
    // Keyed by the name without its colon, as splitDevicePath returns it.
    std::map<std::string, std::unique_ptr<IoDevice>> devices;
    std::map<int, Descriptor> descriptors;
    bool logging = false;
    std::vector<IoReadRecord> readLog;
};

IoState& io() {
    static IoState state;
    return state;
}

constexpr int FirstDescriptor = 3;

// With 3 and 5 in use this gives 4. Nothing is reserved: the caller must hold the lock until it
// has stored its entry, or two opens could get the same number.
int freeDescriptor() {
    int fd = FirstDescriptor;
    while (io().descriptors.count(fd)) ++fd;
    return fd;
}

// Null with the error to return: an unknown device, or a path that climbs out of its device,
// which finds no file there.
IoDevice* deviceFor(const std::string& path, PathParts& parts, int& error) {
    std::string device;
    const PathSplit split = splitDevicePath(path, device, parts);
    auto found = io().devices.find(device);
    // The device is checked before the climb, so a path that leaves a device which isn't mounted
    // reports the unknown device, not a missing file.
    if (split == PathSplit::NoDevice || found == io().devices.end()) {
        error = ErrorUnknownDevice;
        return nullptr;
    }
    if (split == PathSplit::OutsideDevice) {
        error = ErrorFileNotFound;
        return nullptr;
    }
    return found->second.get();
}

// Null for an open folder as well as for an unused number, which is how reads, writes, seeks and
// sceIoClose refuse a folder's descriptor. The pointer leads into the map, so it holds only while
// the lock is kept and the entry isn't erased.
Descriptor* fileDescriptor(int fd) {
    auto found = io().descriptors.find(fd);
    if (found == io().descriptors.end() || !found->second.file) return nullptr;
    return &found->second;
}

}  // namespace

// For example "ms0:/a/./b//../c" gives "ms0" and {"a","c"}: empty parts and "." are skipped, and
// ".." drops the "b" before it. The parts are complete only when the result is Inside.
PathSplit splitDevicePath(const std::string& path, std::string& device, PathParts& parts) {
    const size_t colon = path.find(':');
    if (colon == std::string::npos || colon == 0) return PathSplit::NoDevice;
    device = path.substr(0, colon);
    parts.clear();
    std::stringstream rest(path.substr(colon + 1));
    std::string part;
    while (std::getline(rest, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // The check is made at each step, so "ms0:/../a" is refused even though later parts
            // would lead back into the device.
            if (parts.empty()) return PathSplit::OutsideDevice;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return PathSplit::Inside;
}

void mountDevice(const std::string& device, std::unique_ptr<IoDevice> backend) {
    std::lock_guard guard(io().lock);
    // Mounting under a name already in use replaces that device. Files opened earlier stay usable,
    // since both the folder and the image backend give each open file what it needs to outlive its
    // device.
    io().devices[device] = std::move(backend);
}

void mountFolder(const std::string& device, const std::string& root, bool readOnly) {
    mountDevice(device, folderDevice(root, readOnly));
}

std::string mountDisc(const std::string& device, const std::string& folderOrImage) {
    std::error_code ec;
    if (std::filesystem::is_directory(folderOrImage, ec)) {
        mountFolder(device, folderOrImage, true);
        return {};
    }
    std::string why;
    std::unique_ptr<IoDevice> image = isoImageDevice(folderOrImage, why);
    if (image) mountDevice(device, std::move(image));
    // When the image is refused, nothing is mounted and whatever the name stood for before stays
    // in place.
    return why;
}

void resetIo() {
    std::lock_guard guard(io().lock);
    // Dropping the entries destroys their OpenFile objects, which closes the host files behind
    // them.
    io().descriptors.clear();
    io().devices.clear();
    io().logging = false;
    io().readLog.clear();
}

int openFileCount() {
    std::lock_guard guard(io().lock);
    int count = 0;
    for (const auto& entry : io().descriptors) count += entry.second.file != nullptr;
    return count;
}

int openDirectoryCount() {
    std::lock_guard guard(io().lock);
    return int(io().descriptors.size()) - openFileCount();
}

std::vector<IoReadRecord> ioReadLog() {
    std::lock_guard guard(io().lock);
    return io().readLog;
}

void startIoReadLog() {
    std::lock_guard guard(io().lock);
    io().readLog.clear();
    io().logging = true;
}

}  // namespace standin

using namespace standin;

extern "C" SceUID sceIoOpen(const char* path, int flags, SceMode) {
    std::lock_guard guard(io().lock);
    // shouldFail comes first so that every open is counted, including one that then fails by its
    // path fragment.
    if (shouldFail(FaultCall::IoOpen) || shouldFailOpen(path)) return ErrorFileNotFound;
    PathParts parts;
    int error = ErrorFileNotFound;
    IoDevice* device = deviceFor(path, parts, error);
    if (device == nullptr) return error;
    std::unique_ptr<OpenFile> file = device->openFile(parts, flags, error);
    if (!file) return error;
    const int fd = freeDescriptor();
    io().descriptors[fd] = Descriptor{path, std::move(file), 0};
    return fd;
}

extern "C" int sceIoRead(SceUID fd, void* data, SceSize size) {
    std::lock_guard guard(io().lock);
    Descriptor* descriptor = fileDescriptor(fd);
    if (descriptor == nullptr) return ErrorBadDescriptor;
    int64_t result = ErrorIo;
    // A read on a bad descriptor has returned by now, so it neither counts towards the planned
    // faults nor reaches the log.
    if (!shouldFail(FaultCall::IoRead) && descriptor->file->seek(descriptor->position, 0) >= 0)
        result = descriptor->file->read(data, size);
    // Logged before the position moves, so the record shows where the read began. Failed reads are
    // logged too, with their error as the result.
    if (io().logging && io().readLog.size() < MaxIoReadRecords)
        io().readLog.push_back({descriptor->path, descriptor->position, size, result});
    // An error or an end of file leaves the position where it was, so a failed read can be
    // repeated from the same place.
    if (result > 0) descriptor->position += result;
    return int(result);
}

extern "C" int sceIoWrite(SceUID fd, const void* data, SceSize size) {
    std::lock_guard guard(io().lock);
    Descriptor* descriptor = fileDescriptor(fd);
    if (descriptor == nullptr) return ErrorBadDescriptor;
    if (shouldFail(FaultCall::IoWrite) || descriptor->file->seek(descriptor->position, 0) < 0) return ErrorIo;
    const int64_t result = descriptor->file->write(data, size);
    if (result > 0) descriptor->position += result;
    return int(result);
}

extern "C" SceOff sceIoLseek(SceUID fd, SceOff offset, int whence) {
    std::lock_guard guard(io().lock);
    Descriptor* descriptor = fileDescriptor(fd);
    if (descriptor == nullptr) return ErrorBadDescriptor;
    if (shouldFail(FaultCall::IoLseek) || whence < 0 || whence > 2) return -1;
    const int64_t base = whence == 1 ? descriptor->position : 0;
    // Only the file knows its end, so whence 2 asks it. The other two are worked out here without
    // touching the file: from position 100, an offset of -30 with whence 1 gives 70, and the next
    // read or write seeks there.
    const int64_t target = whence == 2 ? descriptor->file->seek(offset, 2) : base + offset;
    // A refused seek keeps the old position.
    if (target < 0) return -1;
    descriptor->position = target;
    return target;
}

extern "C" int sceIoClose(SceUID fd) {
    std::lock_guard guard(io().lock);
    if (fileDescriptor(fd) == nullptr) return ErrorBadDescriptor;
    io().descriptors.erase(fd);
    return 0;
}

extern "C" SceUID sceIoDopen(const char* path) {
    std::lock_guard guard(io().lock);
    if (shouldFail(FaultCall::IoDopen)) return ErrorFileNotFound;
    PathParts parts;
    int error = ErrorFileNotFound;
    IoDevice* device = deviceFor(path, parts, error);
    if (device == nullptr) return error;
    if (!device->isDirectory(parts)) return ErrorFileNotFound;
    const int fd = freeDescriptor();
    // The null file is what marks this entry as a folder for fileDescriptor, sceIoDclose and the
    // two counts.
    io().descriptors[fd] = Descriptor{path, nullptr, 0};
    return fd;
}

extern "C" int sceIoDclose(SceUID fd) {
    std::lock_guard guard(io().lock);
    auto found = io().descriptors.find(fd);
    if (found == io().descriptors.end() || found->second.file) return ErrorBadDescriptor;
    // An injected failure leaves the descriptor open, so openDirectoryCount still includes it and
    // a later sceIoDclose can succeed.
    if (shouldFail(FaultCall::IoDclose)) return ErrorIo;
    io().descriptors.erase(found);
    return 0;
}
