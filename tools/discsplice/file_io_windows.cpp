/*
 * Implements the descriptor functions on the Windows C runtime, going down to the system handle to
 * check the file type and to flush. Reads and writes continue from the descriptor's current
 * position, so a caller seeks first. An opened number belongs to a Descriptor at once, which
 * closes it on each early return.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "file_io.h"

namespace discsplice {
namespace {

// The C runtime counts the bytes of one call in an unsigned int.
constexpr std::size_t MaxCallBytes = INT_MAX;

}  // namespace

bool Descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::_close(fd_);
    // Forgotten even when closing failed, so the destructor does not close a number the runtime
    // may have given out again.
    fd_ = -1;
    return result == 0;
}

std::optional<OpenedFile> openRegularFile(const std::filesystem::path& path, Access access) {
    const int mode = access == Access::ReadWrite ? _O_RDWR : _O_RDONLY;
    // Without _O_BINARY the runtime would translate line ends and change the bytes. _O_NOINHERIT
    // keeps the descriptor out of child processes.
    OpenedFile opened{Descriptor(::_wopen(path.c_str(), mode | _O_BINARY | _O_NOINHERIT))};
    if (!opened.file.valid()) return std::nullopt;
    // Devices such as CON or NUL and pipes are no disk files.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(opened.file.get()));
    struct _stati64 status {};
    if (GetFileType(handle) != FILE_TYPE_DISK || ::_fstati64(opened.file.get(), &status) != 0 ||
        (status.st_mode & _S_IFMT) != _S_IFREG) {
        return std::nullopt;
    }
    opened.size = static_cast<std::uint64_t>(status.st_size);
    return opened;
}

bool seekTo(int fd, std::uint64_t offset) {
    return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) == static_cast<long long>(offset);
}

long long readUpTo(int fd, std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // One call may deliver less than asked, so the loop adds up the parts. The cap also keeps
        // the result within int: 3 GiB takes at least two calls.
        const int got = ::_read(fd, bytes + done, static_cast<unsigned>(std::min(count - done, MaxCallBytes)));
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const int written = ::_write(fd, bytes, static_cast<unsigned>(std::min(count, MaxCallBytes)));
        // Zero counts as a failure too, because a write that makes no progress would repeat
        // forever.
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFile(int fd) {
    // Flushing needs a handle with write access, so fd has to come from an opening with
    // Access::ReadWrite.
    return FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0;
}

}  // namespace discsplice
