#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image_stream.h"

namespace discsplice {

inline constexpr std::uint64_t SectorBytes = 2048;

// The open disc image. Positions are 64-bit, so no sector number wraps around; every operation seeks
// to its absolute position first and throws Failure with the matching line when the stream fails.
// The image's length is known from the opening on: reads stop at the end (what lies beyond is zero
// and is never read), writes past it lengthen the image.
class DiscImage {
public:
    explicit DiscImage(std::unique_ptr<ImageStream> stream);

    std::uint64_t length() const { return length_; }

    // The part of byteCount bytes from the sector that lies inside the image.
    std::vector<std::uint8_t> readExtent(std::uint64_t sector, std::uint64_t byteCount);
    // Fills the bytes from the position; the caller keeps them inside the image.
    void readAt(std::uint64_t position, std::span<std::uint8_t> bytes);
    void writeAt(std::uint64_t position, std::span<const std::uint8_t> bytes);
    // Makes everything written so far durable; does nothing when nothing was written since the last time.
    void sync();
    void close();

private:
    void seekTo(std::uint64_t position);

    std::unique_ptr<ImageStream> stream_;
    std::uint64_t length_ = 0;
    bool unsynced_ = false;
};

}  // namespace discsplice
