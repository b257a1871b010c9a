#include "disc_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace disctest {

void expectChangesWithin(const Bytes& before, const Bytes& after, const std::vector<ByteRange>& ranges) {
    const std::size_t size = std::max(before.size(), after.size());
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t was = i < before.size() ? before[i] : 0;
        const std::uint8_t now = i < after.size() ? after[i] : 0;
        if (was == now) continue;
        const bool allowed = std::any_of(ranges.begin(), ranges.end(),
                                         [i](const ByteRange& r) { return r.first <= i && i < r.second; });
        if (!allowed) {
            ADD_FAILURE() << "byte " << i << " (sector " << i / 2048 << ") changed outside the allowed ranges";
            return;
        }
    }
}

void expectTreeReadable(const Disc& disc, const Bytes& image, const fs::path& work) {
    const auto tree = readIsoTree(disc.image, work);
    ASSERT_EQ(tree.size(), disc.files.size());
    for (const auto& [name, bytes] : disc.files) {
        ASSERT_TRUE(tree.contains(name)) << name;
        const Extent& extent = disc.extents.at(name);
        const bool rewritten = name == "data.lst" || name.ends_with(".mc1");
        EXPECT_EQ(tree.at(name), rewritten ? imageBytes(image, extent.sector, extent.size) : bytes) << name;
    }
}

ByteRange sectors(std::uint64_t first, std::uint64_t count) {
    return {first * 2048, (first + count) * 2048};
}

ByteRange extentBytes(const Extent& extent) {
    return {std::uint64_t{extent.sector} * 2048, std::uint64_t{extent.sector} * 2048 + extent.size};
}

}  // namespace disctest
