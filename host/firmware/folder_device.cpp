// A device backed by a host folder, with the handheld's FAT rules: names match without regard
// to letter case and keep the case they were created with, and only regular files and folders
// exist. Anything else on the host (a FIFO, a device node, a socket) is not found, and is opened
// without blocking to find that out.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "firmware/io_device.h"
#include "firmware/io_errors.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// One stdio stream per open file; it is repositioned only when a read follows a write or the
// position moves, so that reading a byte a call stays as cheap as stdio's buffer.
class FolderFile final : public OpenFile {
public:
    FolderFile(std::FILE* file, int flags) : file_(file), flags_(flags) {}
    ~FolderFile() override { std::fclose(file_); }

    int64_t read(void* data, uint32_t size) override {
        if (!(flags_ & FlagRead)) return ErrorBadDescriptor;
        if (!turnTo(Direction::Reading)) return ErrorIo;
        const size_t got = std::fread(data, 1, size, file_);
        const bool failed = got < size && std::ferror(file_);
        std::clearerr(file_);
        position_ += int64_t(got);
        if (failed) direction_ = Direction::Unknown;  // where stdio stands is unknown now
        return failed ? ErrorIo : int64_t(got);
    }

    int64_t write(const void* data, uint32_t size) override {
        if (!(flags_ & FlagWrite)) return ErrorBadDescriptor;
        if (flags_ & FlagAppend) {
            if (::fseeko(file_, 0, SEEK_END) != 0) return ErrorIo;
            position_ = ::ftello(file_);
            direction_ = Direction::Writing;
        }
        if (!turnTo(Direction::Writing)) return ErrorIo;
        const size_t put = std::fwrite(data, 1, size, file_);
        const bool failed = put < size || std::fflush(file_) != 0;
        position_ += int64_t(put);
        if (failed) direction_ = Direction::Unknown;
        return failed ? ErrorIo : int64_t(put);
    }

    int64_t seek(int64_t offset, int whence) override {
        const int64_t base = whence == 0 ? 0 : whence == 1 ? position_ : end();
        const int64_t target = base + offset;
        if (base < 0 || target < 0) return -1;
        if (target != position_ && ::fseeko(file_, off_t(target), SEEK_SET) != 0) return -1;
        position_ = target;
        return target;
    }

private:
    enum class Direction { Unknown, Reading, Writing };

    // stdio needs a positioning call between a write and a read in either order.
    bool turnTo(Direction direction) {
        if (direction_ != direction && ::fseeko(file_, off_t(position_), SEEK_SET) != 0) return false;
        direction_ = direction;
        return true;
    }

    int64_t end() {
        struct stat status {};
        return ::fstat(::fileno(file_), &status) == 0 ? int64_t(status.st_size) : -1;
    }

    std::FILE* file_;
    int flags_;
    int64_t position_ = 0;
    Direction direction_ = Direction::Unknown;
};

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of `folder` that `name` names: the exact name when it exists, else the first by byte
// order of those equal to it but for letter case.
std::optional<std::string> entryNamed(const fs::path& folder, const std::string& name) {
    std::error_code statusError, listError;
    if (fs::exists(fs::symlink_status(folder / name, statusError))) return name;
    std::optional<std::string> found;
    for (fs::directory_iterator entry(folder, listError), end; !listError && entry != end; entry.increment(listError)) {
        const std::string candidate = entry->path().filename().string();
        if (sameIgnoringCase(candidate, name) && (!found || candidate < *found)) found = candidate;
    }
    return found;
}

int hostOpenFlags(int flags) {
    int host = (flags & FlagWrite) ? O_RDWR : O_RDONLY;
    if (flags & FlagWrite) {
        if (flags & FlagCreate) host |= O_CREAT;
        if (flags & FlagTruncate) host |= O_TRUNC;
    }
    return host | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

// A descriptor of a regular file, back in blocking mode, or -1.
int openRegularFile(const fs::path& host, int flags) {
    const int fd = ::open(host.c_str(), hostOpenFlags(flags), 0666);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class FolderDevice final : public IoDevice {
public:
    FolderDevice(fs::path root, bool readOnly) : root_(std::move(root)), readOnly_(readOnly) {}

    std::unique_ptr<OpenFile> openFile(const PathParts& path, int flags, int& error) override {
        const bool writing = (flags & FlagWrite) != 0;
        if (writing && readOnly_) {
            error = ErrorReadOnlyDevice;
            return nullptr;
        }
        const int fd = openRegularFile(hostPath(path), flags);
        std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, writing ? "r+b" : "rb");
        if (file == nullptr) {
            if (fd >= 0) ::close(fd);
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
    // A name that matches nothing stays as given, so that a new file gets the case it was
    // created with.
    fs::path hostPath(const PathParts& path) const {
        fs::path host = root_;
        for (const std::string& part : path) host /= entryNamed(host, part).value_or(part);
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
