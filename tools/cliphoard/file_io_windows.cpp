/*
 * Opens, reads and writes clips and packs through the Windows C runtime. One call moves at most
 * MaxCallBytes, so writing loops until done while a read may return less than was asked for. The
 * kernel copy always declines, which sends a clip through the caller's buffer.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "file_io.h"

namespace cliphoard {
namespace {

// The C runtime counts bytes of one call in an unsigned int.
constexpr size_t MaxCallBytes = INT_MAX;

}  // namespace

bool Descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::_close(fd_);
    fd_ = -1;
    return result == 0;
}

std::optional<OpenedClip> openClip(const std::filesystem::path::value_type* path) {
    // Without _O_BINARY the runtime would translate line ends and take a 0x1A byte as the end of
    // the clip.
    OpenedClip clip{Descriptor(::_wopen(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT))};
    if (!clip.file.valid()) return std::nullopt;
    struct _stati64 status {};
    // The mask keeps the file type bits and drops the permissions before comparing.
    if (::_fstati64(clip.file.get(), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        return std::nullopt;
    }
    clip.size = static_cast<uint64_t>(status.st_size);
    return clip;
}

Descriptor createPack(const std::string& name) {
    return Descriptor(::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE));
}

bool seekTo(int fd, uint64_t offset) {
    return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) ==
           static_cast<long long>(offset);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const int written = ::_write(fd, data, static_cast<unsigned>(std::min(size, MaxCallBytes)));
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

long long readSome(int fd, char* data, size_t size) {
    return ::_read(fd, data, static_cast<unsigned>(std::min(size, MaxCallBytes)));
}

long long kernelCopy(int, int, size_t) {
    // copyWithKernel stops at this -1 with 0 bytes done, so copyThroughBuffer gets the whole size.
    errno = ENOSYS;
    return -1;
}

}  // namespace cliphoard
