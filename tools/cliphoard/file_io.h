// Clip and pack files by descriptor: a clip is opened without blocking and measured with one
// status call, the pack is written at chosen offsets, and a copy can stay inside the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cliphoard {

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

struct OpenedClip {
    Descriptor file;
    uint64_t size = 0;
};

// Nothing when the clip cannot be opened or is not a regular file: a FIFO or a device put in
// its place after the listing must neither block the run nor be read without end. Takes the
// path as the system spells it, so no path object is built per clip.
std::optional<OpenedClip> openClip(const std::filesystem::path::value_type* path);

// Creates or empties the pack file for writing.
Descriptor createPack(const std::string& name);

bool seekTo(int fd, uint64_t offset);
bool writeAll(int fd, const char* data, size_t size);
// Bytes read, 0 at the end of the file, -1 on failure.
long long readSome(int fd, char* data, size_t size);

// Copies up to `length` bytes from `in`'s position to `out`'s inside the kernel and moves both
// positions on. Bytes copied, or -1 with errno set where the system cannot or will not copy
// this pair (always so on Windows).
long long kernelCopy(int in, int out, size_t length);

}  // namespace cliphoard
