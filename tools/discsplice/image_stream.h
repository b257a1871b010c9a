#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace discsplice {

// The one seam through which every byte of the disc image passes. Each operation reports whether it
// succeeded; the caller turns a failure into the run's error line. Tests put their own stream here to
// make any single operation fail.
class ImageStream {
public:
    virtual ~ImageStream() = default;
    // Byte length of the image as it stands.
    virtual bool length(std::uint64_t& bytes) = 0;
    virtual bool seek(std::uint64_t position) = 0;
    // Reads exactly count bytes at the current position; the caller never reads past the end.
    virtual bool read(std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool flush() = 0;
    virtual bool close() = 0;
};

using ImageOpener = std::function<std::unique_ptr<ImageStream>(const std::filesystem::path&)>;

// Opens an existing image for reading and writing, binary, never creating or truncating it.
// Returns nothing when the file is missing or cannot be opened for both.
std::unique_ptr<ImageStream> openImageFile(const std::filesystem::path& path);

}  // namespace discsplice
