/*
 * Implements the descriptor operations on the C runtime, going to the Win32 handle behind a
 * descriptor for its device type and for flushing. Files are opened in binary mode, as text mode
 * would translate line ends and take Ctrl-Z for the end of a file being read.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "file_io.h"

namespace file_io {
namespace {

// The C runtime counts the bytes of one call in an unsigned int.
constexpr std::size_t MaxCallBytes = INT_MAX;

// Larger requests are cut rather than refused, and the loops in readUpTo and writeAll ask for the
// rest: writing 3 GiB takes at least two calls.
unsigned callBytes(std::size_t size) { return static_cast<unsigned>(std::min(size, MaxCallBytes)); }

}  // namespace

bool Descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::_close(fd_);
    fd_ = -1;
    return result == 0;
}

std::optional<OpenedFile> openRegularFile(const std::filesystem::path::value_type* path, Access access) {
    const int mode = access == Access::ReadWrite ? _O_RDWR : _O_RDONLY;
    OpenedFile opened{Descriptor(::_wopen(path, mode | _O_BINARY | _O_NOINHERIT))};
    if (!opened.file.valid()) return std::nullopt;
    // Devices such as CON or NUL and pipes are no disk files.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(opened.file.get()));
    // The 64-bit variant is needed for the sizes of disc images and other files beyond 32 bits.
    struct _stati64 status {};
    // The handle's type is tested first, so a device is turned down before its status is asked
    // for.
    if (GetFileType(handle) != FILE_TYPE_DISK || ::_fstati64(opened.file.get(), &status) != 0 ||
        (status.st_mode & _S_IFMT) != _S_IFREG) {
        return std::nullopt;
    }
    opened.size = static_cast<std::uint64_t>(status.st_size);
    return opened;
}

Descriptor createFile(const std::string& name) {
    return Descriptor(::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE));
}

bool seekTo(int fd, std::uint64_t offset) {
    return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) == static_cast<long long>(offset);
}

long long readSome(int fd, void* data, std::size_t size) { return ::_read(fd, data, callBytes(size)); }

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const int written = ::_write(fd, bytes, callBytes(size));
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

long long kernelCopy(int, int, std::size_t) {
    // ENOSYS tells the caller that the system lacks this copy, so the bytes have to go through a
    // buffer instead.
    errno = ENOSYS;
    return -1;
}

// FlushFileBuffers needs a handle with write access, so a file opened with Access::Read cannot be
// synced here.
bool syncFile(int fd) { return FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0; }

}  // namespace file_io
