/*
 * Moves clip and pack bytes with POSIX calls. Reads, writes and kernel copies all start at the
 * descriptor's current position and advance it, so a caller can go from one to another without
 * seeking. Failures come back as return values for the caller to report.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"

namespace cliphoard {

bool Descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Forgotten even when closing failed, so the destructor cannot close a number the system may
    // have given to another file.
    fd_ = -1;
    return result == 0;
}

std::optional<OpenedClip> openClip(const std::filesystem::path::value_type* path) {
    // O_NONBLOCK makes opening a FIFO return at once; on a regular file it changes nothing.
    OpenedClip clip{Descriptor(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
    if (!clip.file.valid()) return std::nullopt;
    struct stat status {};
    // Asked of the open descriptor, not the path, so type and size belong to the file that will be
    // read.
    if (::fstat(clip.file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    clip.size = static_cast<uint64_t>(status.st_size);
    return clip;
}

Descriptor createPack(const std::string& name) {
    return Descriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool seekTo(int fd, uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // An interrupted call is repeated; a short write, say 60 of 100 bytes, goes round again
        // for the other 40.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

long long readSome(int fd, char* data, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

long long kernelCopy(int in, int out, size_t length) {
    return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

}  // namespace cliphoard
