#pragma once

// Checks shared by the tests that run a whole insertion on a real image.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "test_disc.h"

namespace disctest {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // [first, end) in bytes

// Every byte that differs between the two images (a missing byte counts as zero) lies in one of the ranges.
void expectChangesWithin(const Bytes& before, const Bytes& after, const std::vector<ByteRange>& ranges);

// pycdlib lists the image and reads every file: the game's files as laid out, the file list and the
// mc1 files as they now stand at their extents.
void expectTreeReadable(const Disc& disc, const Bytes& image, const fs::path& work);

ByteRange sectors(std::uint64_t first, std::uint64_t count);
ByteRange extentBytes(const Extent& extent);

}  // namespace disctest
