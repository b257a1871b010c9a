// The image and the scenario files by descriptor: opened without blocking and checked to be regular
// files with one status call, read and written at absolute positions, synced to the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace discsplice {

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
    // False when the system reports a failure on closing.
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
// a FIFO or a device must neither block the run nor be read without end. Never creates or
// truncates anything.
std::optional<OpenedFile> openRegularFile(const std::filesystem::path& path, Access access);

bool seekTo(int fd, std::uint64_t offset);
// Reads until count bytes are in or the file ends: the bytes read, or -1 on failure.
long long readUpTo(int fd, std::uint8_t* bytes, std::size_t count);
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t count);
// Returns once everything written to the file has reached the disk.
bool syncFile(int fd);

}  // namespace discsplice
