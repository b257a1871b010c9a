#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace discsplice {

// Sector 16 holds the primary volume descriptor; byte 80 of it the little-endian half of the volume
// space size, followed by the big-endian half.
inline constexpr std::size_t VolumeSpaceSizeOffset = 16 * 2048 + 80;

struct FileListLocation {
    std::uint32_t sector = 0;
    std::uint32_t length = 0;
};

// Finds the directory record of "data.lst" by its identifier and a zero byte. The first usable match
// decides; a record with sector or length 0 means not found.
std::optional<FileListLocation> findFileList(std::span<const std::uint8_t> head);

std::uint32_t storedVolumeSpaceSize(std::span<const std::uint8_t> head);

// The sector behind the system area and the volume descriptor set (up to its terminator): nothing may
// ever be placed below it.
std::uint64_t volumeDescriptorsEnd(std::span<const std::uint8_t> head);

}  // namespace discsplice
