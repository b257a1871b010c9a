/*
 * Reads the volume descriptors into memory and raises the recorded volume size when the volume
 * grows. Each descriptor keeps its sector number and bytes, so sizes are looked up without reading
 * the image again and growVolume knows where to write. growVolume changes the image only; the
 * VolumeDescriptors keep the sizes first read.
 */
#include "volume_descriptors.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "byte_order.h"

namespace discsplice {
namespace {

constexpr std::string_view DescriptorMagic = "CD001";
constexpr std::uint8_t PrimaryType = 1;
constexpr std::uint8_t SupplementaryType = 2;
constexpr std::uint8_t TerminatorType = 255;

bool isDescriptor(const std::vector<std::uint8_t>& sector) {
    // The size test must come first: a short read at the image's end may lack the bytes compared
    // next. The magic follows the type byte.
    return sector.size() == SectorBytes &&
           std::string_view(reinterpret_cast<const char*>(sector.data()) + 1, DescriptorMagic.size()) == DescriptorMagic;
}

}  // namespace

VolumeDescriptors readVolumeDescriptors(DiscImage& image) {
    VolumeDescriptors descriptors;
    for (std::uint64_t sector = FirstDescriptorSector; sector < DescriptorSearchEnd; ++sector) {
        std::vector<std::uint8_t> bytes = image.readExtent(sector, SectorBytes);
        if (!isDescriptor(bytes)) break;
        const std::uint8_t type = bytes[0];
        if (type == TerminatorType) break;
        // Other descriptor types are passed over without ending the search.
        if (type != PrimaryType && type != SupplementaryType) continue;
        VolumeDescriptor volume{sector, std::move(bytes)};
        // The first primary wins; later ones go into volumes only. It is copied here because the
        // next line moves volume away.
        if (type == PrimaryType && !descriptors.primary) descriptors.primary = volume;
        descriptors.volumes.push_back(std::move(volume));
    }
    return descriptors;
}

std::uint32_t storedVolumeSpaceSize(const VolumeDescriptors& descriptors) {
    if (!descriptors.primary) return 0;
    return readLe32(descriptors.primary->bytes, VolumeSpaceSizeInDescriptor);
}

std::uint32_t largestVolumeSpaceSize(const VolumeDescriptors& descriptors) {
    std::uint32_t largest = 0;
    for (const VolumeDescriptor& volume : descriptors.volumes) {
        largest = std::max(largest, readLe32(volume.bytes, VolumeSpaceSizeInDescriptor));
    }
    return largest;
}

void growVolume(DiscImage& image, const VolumeDescriptors& descriptors, std::uint32_t firstFree) {
    if (!descriptors.primary || storedVolumeSpaceSize(descriptors) >= firstFree) return;
    std::array<std::uint8_t, 8> field{};
    writeLe32(field, 0, firstFree);
    // Big-endian half: 0x00012345 is stored as 45 23 01 00, then 00 01 23 45.
    for (std::size_t i = 0; i < 4; ++i) field[4 + i] = static_cast<std::uint8_t>(firstFree >> (24 - 8 * i));
    image.writeAt(descriptors.primary->sector * SectorBytes + VolumeSpaceSizeInDescriptor, field);
}

}  // namespace discsplice
