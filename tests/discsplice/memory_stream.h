/*
 * Keeps the image in a vector with one position that reads and writes share and move on, so a
 * write after a read goes on behind the bytes read.
 */
#pragma once

// An image held in memory, for scans of hand-made bytes.

#include <algorithm>
#include <cstring>
#include <vector>

#include "image_stream.h"

namespace disctest {

class MemoryStream final : public discsplice::ImageStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool length(std::uint64_t& bytes) override {
        bytes = bytes_.size();
        return true;
    }
    bool seek(std::uint64_t position) override {
        position_ = position;
        return true;
    }
    bool read(std::uint8_t* bytes, std::size_t count) override {
        // A read that passes the end copies nothing and leaves the position: with 10 bytes, 4 from
        // position 8 fail.
        if (position_ + count > bytes_.size()) return false;
        std::memcpy(bytes, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool write(const std::uint8_t* bytes, std::size_t count) override {
        // Grows the image when needed and never shrinks it; a gap behind the old end fills with
        // zeros.
        bytes_.resize(std::max<std::size_t>(bytes_.size(), position_ + count));
        std::memcpy(bytes_.data() + position_, bytes, count);
        position_ += count;
        return true;
    }
    bool sync() override { return true; }
    bool close() override { return true; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace disctest
