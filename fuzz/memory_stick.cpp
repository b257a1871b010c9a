/*
 * Keeps the whole stick in one map from slash-joined path to a shared byte vector. The helpers
 * reach that map directly, while the mounted device holds a reference to it, so both sides see the
 * same files. Each open file shares its vector with the map: writes through it show up in
 * fileBytes, and it keeps its bytes if the map drops the entry. freshStick has to run before code
 * opens paths on the stick, because it does the mounting.
 */
#include "memory_stick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "firmware/io_errors.h"
#include "firmware/stand_in.h"

namespace fuzzing {
namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, std::shared_ptr<Bytes>>;

std::string joined(const standin::PathParts& parts) {
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    return path;
}

class MemoryFile final : public standin::OpenFile {
public:
    MemoryFile(std::shared_ptr<Bytes> bytes, int flags) : bytes_(std::move(bytes)), flags_(flags) {}

    int64_t read(void* data, uint32_t size) override {
        if (!(flags_ & standin::FlagRead)) return standin::ErrorBadDescriptor;
        // A seek may leave the position past the end, and this test keeps the subtraction from
        // wrapping. With 10 bytes, position 8 and size 4, the read returns 2.
        const uint64_t available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
        const auto count = static_cast<size_t>(std::min<uint64_t>(size, available));
        if (count != 0) std::memcpy(data, bytes_->data() + position_, count);
        position_ += count;
        return int64_t(count);
    }

    int64_t write(const void* data, uint32_t size) override {
        if (!(flags_ & standin::FlagWrite)) return standin::ErrorBadDescriptor;
        // Appending moves to the current end on every write, whatever seek came before.
        if (flags_ & standin::FlagAppend) position_ = bytes_->size();
        // Grows but never shrinks; a gap left by a seek fills with zeros. Writing 2 bytes at
        // position 5 of a 3-byte file makes it 7 long, with bytes 3 and 4 zero.
        if (bytes_->size() < position_ + size) bytes_->resize(position_ + size);
        if (size != 0) std::memcpy(bytes_->data() + position_, data, size);
        position_ += size;
        return int64_t(size);
    }

    int64_t seek(int64_t offset, int whence) override {
        // Any whence other than 0 or 1 counts from the end.
        const int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(position_) : int64_t(bytes_->size());
        const int64_t target = base + offset;
        if (target < 0) return -1;
        position_ = uint64_t(target);
        return target;
    }

private:
    std::shared_ptr<Bytes> bytes_;
    int flags_;
    uint64_t position_ = 0;
};

class MemoryDevice final : public standin::IoDevice {
public:
    explicit MemoryDevice(Files& files) : files_(files) {}

    std::unique_ptr<standin::OpenFile> openFile(const standin::PathParts& path, int flags, int& error) override {
        const std::string name = joined(path);
        auto file = files_.find(name);
        if (file == files_.end()) {
            if (!(flags & standin::FlagCreate)) {
                error = standin::ErrorFileNotFound;
                return nullptr;
            }
            file = files_.emplace(name, std::make_shared<Bytes>()).first;
        }
        // Clears the shared vector in place, so files already open on this path become empty too.
        if (flags & standin::FlagTruncate) file->second->clear();
        return std::make_unique<MemoryFile>(file->second, flags);
    }

    bool isDirectory(const standin::PathParts& path) override {
        // The closing slash keeps "PSP/par" from matching "PSP/parlando/x". Directories exist only
        // as prefixes of file paths, and the first key not below the prefix settles whether one
        // lies under it. The root needs its own test, since its prefix "/" starts no joined path.
        const std::string prefix = joined(path) + "/";
        const auto next = files_.lower_bound(prefix);
        return path.empty() || (next != files_.end() && next->first.compare(0, prefix.size(), prefix) == 0);
    }

private:
    Files& files_;
};

Files& stickFiles() {
    static Files files;
    return files;
}

}  // namespace

void freshStick() {
    static bool mounted = false;
    // Emptying the map in place is enough for later calls, as the mounted device refers to this
    // same map.
    stickFiles().clear();
    if (mounted) return;
    standin::resetFirmware();
    standin::mountDevice("ms0", std::make_unique<MemoryDevice>(stickFiles()));
    mounted = true;
}

void putFile(const std::string& path, const uint8_t* data, size_t size) {
    stickFiles()[path] = std::make_shared<Bytes>(data, data + size);
}

void putFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    putFile(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    const auto file = stickFiles().find(path);
    return file == stickFiles().end() ? Bytes{} : *file->second;
}

void fail(const char* reason) {
    std::fprintf(stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

}  // namespace fuzzing
