/*
 * Implements the descriptor operations with POSIX calls and Linux's copy_file_range. Reads, writes
 * and syncs interrupted by a signal are started again, so EINTR does not reach their callers. The
 * position belongs to the open file: seekTo sets it, and later reads and writes move it on.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"

namespace file_io {

bool Descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Cleared even after a failure, since Linux frees the number anyway and a second close could
    // hit a file opened since.
    fd_ = -1;
    return result == 0;
}

std::optional<OpenedFile> openRegularFile(const std::filesystem::path::value_type* path, Access access) {
    // O_NONBLOCK makes opening a FIFO return at once; on a regular file it changes nothing.
    const int mode = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    // The Descriptor owns the number at once, so the early returns below close it.
    OpenedFile opened{Descriptor(::open(path, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
    if (!opened.file.valid()) return std::nullopt;
    struct stat status {};
    // Asking the open descriptor rather than the path ensures that the file checked is the one
    // that will be read.
    if (::fstat(opened.file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    opened.size = static_cast<std::uint64_t>(status.st_size);
    return opened;
}

Descriptor createFile(const std::string& name) {
    return Descriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool seekTo(int fd, std::uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

long long readSome(int fd, void* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

long long kernelCopy(int in, int out, std::size_t length) {
    // Null offsets make the call use both files' own positions and advance them.
    return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

// The data and what finding it takes (the file's length); not the times of the last change.
bool syncFile(int fd) {
    for (;;) {
        if (::fdatasync(fd) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace file_io
