#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "disc_image.h"

namespace discsplice {

// A UDF bridge image records an anchor volume descriptor at sector 256 and at the last sector of the
// volume (or 256 before it). Readers find the last sector from the volume size or from the image's
// length, so a volume that grows holds the anchor again at its new end.
inline constexpr std::uint64_t FirstAnchorSector = 256;

// The anchor at sector 256, when that sector holds one whose tag is whole and names that sector.
std::optional<std::vector<std::uint8_t>> firstUdfAnchor(DiscImage& image);

// The anchor as it is recorded at the sector: its tag's location and checksum set for it.
std::vector<std::uint8_t> anchorAt(std::vector<std::uint8_t> anchor, std::uint32_t sector);

}  // namespace discsplice
