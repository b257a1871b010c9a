#include "disc_image.h"

#include <algorithm>
#include <array>

#include "failure.h"
#include "head_scan.h"
#include "messages.h"

namespace discsplice {

DiscImage::DiscImage(std::unique_ptr<ImageStream> stream) : stream_(std::move(stream)) {}

void DiscImage::readHead() {
    if (!stream_->length(length_)) throw Failure(std::string(messages::SeekIsoFailed));
    head_ = readExtent(0, HeadBytes);
    head_.resize(HeadBytes, 0);
}

std::vector<std::uint8_t> DiscImage::readExtent(std::uint64_t sector, std::uint64_t byteCount) {
    const std::uint64_t position = sector * SectorBytes;
    if (position >= length_) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(byteCount, length_ - position)));
    if (bytes.empty()) return bytes;
    seekTo(position);
    if (!stream_->read(bytes.data(), bytes.size())) throw Failure(std::string(messages::ReadIsoFailed));
    return bytes;
}

void DiscImage::writeExtent(std::uint64_t sector, std::span<const std::uint8_t> bytes) {
    writeBytes(sector * SectorBytes, bytes);
}

void DiscImage::writePlaced(std::uint64_t sector, std::span<const std::uint8_t> bytes,
                            std::uint64_t spanSectors) {
    static constexpr std::array<std::uint8_t, SectorBytes> zeros{};
    const std::uint64_t position = sector * SectorBytes;
    writeBytes(position, bytes);
    const std::uint64_t fill = spanSectors * SectorBytes - bytes.size();
    writeBytes(position + bytes.size(), std::span(zeros).first(static_cast<std::size_t>(fill)));
    flush();
}

void DiscImage::flush() {
    if (!stream_->flush()) throw Failure(std::string(messages::FlushIsoFailed));
}

void DiscImage::growVolume(std::uint32_t firstFree) {
    if (storedVolumeSpaceSize(head_) >= firstFree) return;
    const std::array<std::uint8_t, 8> field{
        static_cast<std::uint8_t>(firstFree), static_cast<std::uint8_t>(firstFree >> 8),
        static_cast<std::uint8_t>(firstFree >> 16), static_cast<std::uint8_t>(firstFree >> 24),
        static_cast<std::uint8_t>(firstFree >> 24), static_cast<std::uint8_t>(firstFree >> 16),
        static_cast<std::uint8_t>(firstFree >> 8), static_cast<std::uint8_t>(firstFree)};
    writeBytes(VolumeSpaceSizeOffset, field);
}

void DiscImage::close() {
    if (!stream_->close()) throw Failure(std::string(messages::CloseIsoFailed));
}

void DiscImage::seekTo(std::uint64_t position) {
    if (!stream_->seek(position)) throw Failure(std::string(messages::SeekIsoFailed));
}

void DiscImage::writeBytes(std::uint64_t position, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    seekTo(position);
    if (!stream_->write(bytes.data(), bytes.size())) throw Failure(std::string(messages::WriteIsoFailed));
    length_ = std::max(length_, position + bytes.size());
}

}  // namespace discsplice
