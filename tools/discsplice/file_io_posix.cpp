// 64-bit file offsets on 32-bit systems too: images and scenario files reach 4 GiB.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"

namespace discsplice {

bool Descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

std::optional<OpenedFile> openRegularFile(const std::filesystem::path& path, Access access) {
    // O_NONBLOCK makes opening a FIFO return at once; on a regular file it changes nothing.
    const int mode = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    OpenedFile opened{Descriptor(::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
    if (!opened.file.valid()) return std::nullopt;
    struct stat status {};
    if (::fstat(opened.file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    opened.size = static_cast<std::uint64_t>(status.st_size);
    return opened;
}

bool seekTo(int fd, std::uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

long long readUpTo(int fd, std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// The data and what finding it takes (the file's length); not the times of the last change.
bool syncFile(int fd) {
    for (;;) {
        if (::fdatasync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace discsplice
