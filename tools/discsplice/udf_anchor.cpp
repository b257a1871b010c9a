#include "udf_anchor.h"

#include "byte_order.h"

namespace discsplice {
namespace {

// The 16-byte descriptor tag that opens every UDF descriptor.
constexpr std::uint16_t AnchorIdentifier = 2;
constexpr std::size_t TagBytes = 16;
constexpr std::size_t ChecksumInTag = 4;
constexpr std::size_t LocationInTag = 12;

// The sum of the tag's bytes, its own checksum byte left out.
std::uint8_t tagChecksum(const std::vector<std::uint8_t>& sector) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < TagBytes; ++i) {
        if (i != ChecksumInTag) sum = static_cast<std::uint8_t>(sum + sector[i]);
    }
    return sum;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> firstUdfAnchor(DiscImage& image) {
    std::vector<std::uint8_t> sector = image.readExtent(FirstAnchorSector, SectorBytes);
    if (sector.size() != SectorBytes) return std::nullopt;
    const bool anchor = readLe16(sector, 0) == AnchorIdentifier && sector[ChecksumInTag] == tagChecksum(sector) &&
                        readLe32(sector, LocationInTag) == FirstAnchorSector;
    if (!anchor) return std::nullopt;
    return sector;
}

std::vector<std::uint8_t> anchorAt(std::vector<std::uint8_t> anchor, std::uint32_t sector) {
    writeLe32(anchor, LocationInTag, sector);
    anchor[ChecksumInTag] = tagChecksum(anchor);
    return anchor;
}

}  // namespace discsplice
