#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "disc_image.h"
#include "scenario_table.h"

namespace discsplice {

// The run moves scenario bytes through one buffer of this size, whatever the files' sizes.
inline constexpr std::size_t CopyBufferBytes = std::size_t{1} << 20;

// A copy is the file's bytes followed by zeros up to the end of its sector span.
// True when the image already holds exactly that copy from the sector on.
bool copyInPlace(DiscImage& image, std::uint64_t sector, const ScenarioEntry& entry, const std::string& name,
                 std::span<std::uint8_t> buffer);

void writeCopy(DiscImage& image, std::uint64_t sector, const ScenarioEntry& entry, const std::string& name,
               std::span<std::uint8_t> buffer);

}  // namespace discsplice
