/*
 * Puts sector and byte access on top of one image stream and turns its false results into
 * exceptions. The constructor takes over the stream and asks its length once; after that only
 * writes change the stored length, and reads are cut against it. Writes also raise the flag that
 * tells sync whether there is work.
 */
#include "disc_image.h"

#include <algorithm>

#include "failure.h"
#include "messages.h"

namespace discsplice {

DiscImage::DiscImage(std::unique_ptr<ImageStream> stream) : stream_(std::move(stream)) {
    if (!stream_->length(length_)) throw Failure(std::string(messages::SeekIsoFailed));
}

std::vector<std::uint8_t> DiscImage::readExtent(std::uint64_t sector, std::uint64_t byteCount) {
    const std::uint64_t position = sector * SectorBytes;
    // Must come before the subtraction below, which would wrap around for a position behind the
    // end.
    if (position >= length_) return {};
    // In an image of 5000 bytes, sector 2 starts at 4096, so a request for 2048 bytes returns 904.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(byteCount, length_ - position)));
    readAt(position, bytes);
    return bytes;
}

void DiscImage::readAt(std::uint64_t position, std::span<std::uint8_t> bytes) {
    if (bytes.empty()) return;
    seekTo(position);
    if (!stream_->read(bytes.data(), bytes.size())) throw Failure(std::string(messages::ReadIsoFailed));
}

void DiscImage::writeAt(std::uint64_t position, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    seekTo(position);
    // Set before the write, since a failed write may still have stored some of the bytes.
    unsynced_ = true;
    if (!stream_->write(bytes.data(), bytes.size())) throw Failure(std::string(messages::WriteIsoFailed));
    length_ = std::max(length_, position + bytes.size());
}

void DiscImage::sync() {
    if (!unsynced_) return;
    if (!stream_->sync()) throw Failure(std::string(messages::SyncIsoFailed));
    unsynced_ = false;
}

void DiscImage::close() {
    if (!stream_->close()) throw Failure(std::string(messages::CloseIsoFailed));
}

void DiscImage::seekTo(std::uint64_t position) {
    if (!stream_->seek(position)) throw Failure(std::string(messages::SeekIsoFailed));
}

}  // namespace discsplice
