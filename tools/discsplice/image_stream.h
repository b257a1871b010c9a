#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace discsplice {

// The one seam through which every byte of the disc image passes. Each operation reports whether it
// succeeded; the caller turns a failure into the run's error line. Tests put their own stream here to
// make any single operation fail or to record what reaches the image and in which order.
class ImageStream {
public:
    virtual ~ImageStream() = default;
    // Byte length of the image as it stands.
    virtual bool length(std::uint64_t& bytes) = 0;
    virtual bool seek(std::uint64_t position) = 0;
    // Reads exactly count bytes at the current position; the caller never reads past the end.
    virtual bool read(std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
    // Returns once every byte written so far has reached the disk.
    virtual bool sync() = 0;
    virtual bool close() = 0;
};

using ImageOpener = std::function<std::unique_ptr<ImageStream>(const std::filesystem::path&)>;

// Opens an existing regular file for reading and writing, never creating or truncating it.
// Returns nothing when the file is missing, cannot be opened for both, or is a FIFO or a device.
std::unique_ptr<ImageStream> openImageFile(const std::filesystem::path& path);
// The same for reading only, for readers of the image's structures: every write fails. Returns
// nothing when the file is missing, unreadable or no regular file.
std::unique_ptr<ImageStream> openImageFileForReading(const std::filesystem::path& path);

}  // namespace discsplice
