// Files by descriptor: opened without blocking and checked to be regular files with one status
// call, read and written at chosen offsets, copied inside the kernel where the system can, and
// synced to the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace file_io {

// An open file descriptor, closed when dropped.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // False when the system reports a failure on closing (data that never reached the file).
    bool close();

private:
    int fd_ = -1;
};

enum class Access { Read, ReadWrite };

struct OpenedFile {
    Descriptor file;
    std::uint64_t size = 0;
};

// Nothing when the file does not exist, cannot be opened with that access, or is no regular file:
// a FIFO or a device put in its place must neither block the run nor be read without end. Never
// creates or truncates anything. Takes the path as the system spells it, so a caller opening many
// files builds no path object per file.
std::optional<OpenedFile> openRegularFile(const std::filesystem::path::value_type* path, Access access);

// Creates or empties a file for writing; the name is in the code page.
Descriptor createFile(const std::string& name);

bool seekTo(int fd, std::uint64_t offset);
// One read: the bytes read, 0 at the end of the file, -1 on failure.
long long readSome(int fd, void* data, std::size_t size);
// Reads until size bytes are in or the file ends: the bytes read, or -1 on failure.
long long readUpTo(int fd, void* data, std::size_t size);
bool writeAll(int fd, const void* data, std::size_t size);

// Copies up to `length` bytes from `in`'s position to `out`'s inside the kernel and moves both
// positions on. Bytes copied, or -1 with errno set where the system cannot or will not copy
// this pair (always so on Windows).
long long kernelCopy(int in, int out, std::size_t length);

// Returns once everything written to the file has reached the disk.
bool syncFile(int fd);

}  // namespace file_io
