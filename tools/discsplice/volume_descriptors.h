#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "disc_image.h"

namespace discsplice {

inline constexpr std::uint64_t FirstDescriptorSector = 16;
// The descriptor set is looked for no further than the first 2 MiB of the image.
inline constexpr std::uint64_t DescriptorSearchEnd = 1024;
// Byte 80 of the primary volume descriptor: the volume space size, little-endian half then big-endian half.
inline constexpr std::uint64_t VolumeSpaceSizeInDescriptor = 80;

// A primary or supplementary (Joliet, or enhanced) volume descriptor: a whole sector.
struct VolumeDescriptor {
    std::uint64_t sector = 0;
    std::vector<std::uint8_t> bytes;
};

struct VolumeDescriptors {
    std::optional<VolumeDescriptor> primary;
    std::vector<VolumeDescriptor> volumes;       // every primary and supplementary one, in set order
};

// Reads the set from sector 16 up to its terminator, the first sector that is no descriptor, or the
// end of the image. An image without a primary volume descriptor holds no ISO 9660 volume.
VolumeDescriptors readVolumeDescriptors(DiscImage& image);

std::uint32_t storedVolumeSpaceSize(const VolumeDescriptors& descriptors);
// The largest volume space size that any primary or supplementary descriptor gives.
std::uint32_t largestVolumeSpaceSize(const VolumeDescriptors& descriptors);

// Raises the primary descriptor's volume space size, in both byte orders, to firstFree when it is
// smaller; never shrinks it. Writes nothing when there is nothing to raise.
void growVolume(DiscImage& image, const VolumeDescriptors& descriptors, std::uint32_t firstFree);

}  // namespace discsplice
