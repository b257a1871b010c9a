/*
 * Repeats single reads, which may come back short, until the request is filled; a failure midway
 * discards the count of bytes already read.
 */
#include "file_io.h"

namespace file_io {

long long readUpTo(int fd, void* data, std::size_t size) {
    char* const bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long long got = readSome(fd, bytes + done, size - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

}  // namespace file_io
