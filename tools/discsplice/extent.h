#pragma once

#include <cstdint>

namespace discsplice {

// A run of sectors; end is exclusive.
struct Extent {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

inline bool overlaps(const Extent& a, const Extent& b) {
    return a.start < b.end && b.start < a.end;
}

}  // namespace discsplice
