// A device backed by a host folder.
#include <cstdio>
#include <filesystem>

#include "io_device.h"
#include "io_errors.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

class FolderFile final : public OpenFile {
public:
    FolderFile(std::FILE* file, int flags) : file_(file), flags_(flags) {}
    ~FolderFile() override { std::fclose(file_); }

    int64_t read(void* data, uint32_t size) override {
        if (!(flags_ & FlagRead)) return ErrorBadDescriptor;
        std::fflush(file_);
        const size_t got = std::fread(data, 1, size, file_);
        if (got < size && std::ferror(file_)) return ErrorIo;
        std::clearerr(file_);
        return int64_t(got);
    }

    int64_t write(const void* data, uint32_t size) override {
        if (!(flags_ & FlagWrite)) return ErrorBadDescriptor;
        if (flags_ & FlagAppend) std::fseek(file_, 0, SEEK_END);
        const size_t put = std::fwrite(data, 1, size, file_);
        std::fflush(file_);
        return put < size ? ErrorIo : int64_t(put);
    }

    int64_t seek(int64_t offset, int whence) override {
        const int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(std::ftell(file_)) : end();
        const int64_t target = base + offset;
        if (target < 0 || std::fseek(file_, long(target), SEEK_SET) != 0) return -1;
        return target;
    }

private:
    int64_t end() {
        const long here = std::ftell(file_);
        std::fseek(file_, 0, SEEK_END);
        const long size = std::ftell(file_);
        std::fseek(file_, here, SEEK_SET);
        return size;
    }

    std::FILE* file_;
    int flags_;
};

class FolderDevice final : public IoDevice {
public:
    FolderDevice(fs::path root, bool readOnly) : root_(std::move(root)), readOnly_(readOnly) {}

    std::unique_ptr<OpenFile> openFile(const PathParts& path, int flags, int& error) override {
        const bool writing = (flags & FlagWrite) != 0;
        if (writing && readOnly_) {
            error = ErrorReadOnlyDevice;
            return nullptr;
        }
        const fs::path host = hostPath(path);
        std::error_code ec;
        if (fs::is_directory(host, ec) || (!fs::exists(host, ec) && !(flags & FlagCreate))) {
            error = ErrorFileNotFound;
            return nullptr;
        }
        std::FILE* file = std::fopen(host.c_str(), modeFor(flags, fs::exists(host, ec)));
        if (file == nullptr) {
            error = ErrorFileNotFound;
            return nullptr;
        }
        return std::make_unique<FolderFile>(file, flags);
    }

    bool isDirectory(const PathParts& path) override {
        std::error_code ec;
        return fs::is_directory(hostPath(path), ec);
    }

private:
    static const char* modeFor(int flags, bool exists) {
        if (!(flags & FlagWrite)) return "rb";
        if ((flags & FlagTruncate) || !exists) return "w+b";
        return "r+b";
    }

    fs::path hostPath(const PathParts& path) const {
        fs::path host = root_;
        for (const std::string& part : path) host /= part;
        return host;
    }

    fs::path root_;
    bool readOnly_;
};

}  // namespace

std::unique_ptr<IoDevice> folderDevice(const std::string& root, bool readOnly) {
    return std::make_unique<FolderDevice>(root, readOnly);
}

}  // namespace standin
