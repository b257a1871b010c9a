#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image_stream.h"

namespace discsplice {

inline constexpr std::uint64_t SectorBytes = 2048;
inline constexpr std::size_t HeadBytes = 2097152;

// The open disc image. Positions are 64-bit, so no sector number wraps around; every operation seeks
// to its absolute position first and throws Failure with the matching line when the stream fails.
// The image's length is known from the opening on: reads stop at the end (what lies beyond is zero
// and is never read), writes past it lengthen the image.
class DiscImage {
public:
    explicit DiscImage(std::unique_ptr<ImageStream> stream);

    // Takes the length, then reads the first 2 MiB, zero beyond the end of a shorter image.
    void readHead();
    const std::vector<std::uint8_t>& head() const { return head_; }
    std::uint64_t length() const { return length_; }

    // The part of byteCount bytes from the sector that lies inside the image.
    std::vector<std::uint8_t> readExtent(std::uint64_t sector, std::uint64_t byteCount);
    void writeExtent(std::uint64_t sector, std::span<const std::uint8_t> bytes);
    // Writes the bytes, zeros up to the end of spanSectors sectors, then flushes.
    void writePlaced(std::uint64_t sector, std::span<const std::uint8_t> bytes, std::uint64_t spanSectors);
    void flush();
    // Raises the volume space size, in both byte orders, to firstFree when it is smaller; never shrinks it.
    void growVolume(std::uint32_t firstFree);
    void close();

private:
    void seekTo(std::uint64_t position);
    void writeBytes(std::uint64_t position, std::span<const std::uint8_t> bytes);

    std::unique_ptr<ImageStream> stream_;
    std::vector<std::uint8_t> head_;
    std::uint64_t length_ = 0;
};

}  // namespace discsplice
